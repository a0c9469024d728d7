/*
 * Works out the agent executable's file name from the machine's architecture and finds it among
 * the bundle's resources.
 */
#include "AgentLocation.h"

#include "LspServiceError.h"

#include <Logger/Logger.h>

#include <QDir>
#include <QFileInfo>

#include <sys/utsname.h>

AgentLocation::AgentLocation(Platform::Bundle bundle, QString machine) : bundle_(std::move(bundle)), machine_(std::move(machine))
{
}

QString AgentLocation::machineName()
{
    utsname names{};
    // On failure the name is empty, and the executable name then ends at its hyphen.
    if (::uname(&names) != 0)
        return {};
    return QString::fromLocal8Bit(names.machine);
}

QString AgentLocation::architecture(const QString &machine)
{
    // The underscore matters: "x86_64" becomes "x64", while "aarch64" stays as it is.
    return machine.contains(QLatin1String("_64")) ? QStringLiteral("x64") : machine;
}

QString AgentLocation::executableName(const QString &machine)
{
    return QStringLiteral("language-server-macos-") + architecture(machine);
}

QString AgentLocation::executablePath(const LogSite &site) const
{
    // Logged before the check, so the architecture is on record even when the file is missing.
    Logger::service().info(QStringLiteral("platform") + architecture(machine_), site);
    const QString path = QDir(bundle_.resourcesPath()).filePath(executableName(machine_));
    if (!QFileInfo(path).isFile())
        throw LspServiceError(LspServiceError::Kind::agentExecutableMissing, QStringLiteral("the bundle has no agent executable at ") + path);
    return path;
}
