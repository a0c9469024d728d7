/*
 * Looks up where a helper program is started from: an entry in a process-wide override map wins,
 * and otherwise the path is worked out afresh for the platform. The lookup and the setter take the
 * same mutex, so they may run on different threads.
 */
#include "ProgramTable.h"

#include "Bundle.h"

#include <QDir>
#include <QStandardPaths>

#include <map>
#include <mutex>

namespace Platform {

namespace {

std::mutex overridesMutex;
std::map<ExternalProgram, QString> overrides;

QString systemPath(ExternalProgram program)
{
#ifdef Q_OS_MACOS
    switch (program) {
    case ExternalProgram::launchctl: return QStringLiteral("/bin/launchctl");
    case ExternalProgram::pluginkit: return QStringLiteral("/usr/bin/pluginkit");
    case ExternalProgram::osascript: return QStringLiteral("/usr/bin/osascript");
    case ExternalProgram::open: return QStringLiteral("/usr/bin/open");
    case ExternalProgram::xdgOpen: break;
    }
#else
    switch (program) {
    case ExternalProgram::launchctl:
        // Our stand-in, which turns launch agents into D-Bus activation files.
        return QDir(Bundle::main().contentsPath()).filePath(QStringLiteral("MacOS/launchctl"));
    case ExternalProgram::xdgOpen:
        // The desktop's own, wherever the user's PATH has it.
        return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    case ExternalProgram::pluginkit:
    case ExternalProgram::osascript:
    case ExternalProgram::open:
        break;
    }
#endif
    // Programs without a counterpart leave the switch and end here; on Linux a lookup of pluginkit
    // gives an empty string.
    return {};
}

} // namespace

QString ProgramTable::path(ExternalProgram program)
{
    {
        std::lock_guard lock(overridesMutex);
        // An override holding an empty string still counts as found, so it hides the system's
        // path.
        if (const auto found = overrides.find(program); found != overrides.end())
            return found->second;
    }
    // The lock is already released here, so a search of PATH does not hold up other callers.
    return systemPath(program);
}

void ProgramTable::setPath(ExternalProgram program, std::optional<QString> path)
{
    std::lock_guard lock(overridesMutex);
    if (path)
        overrides[program] = *path;
    else
        overrides.erase(program);
}

} // namespace Platform
