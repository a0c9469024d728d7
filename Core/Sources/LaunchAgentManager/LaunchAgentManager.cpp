/*
 * Writes a launch agent's property list, has launchctl load it, and undoes the write when loading
 * fails. setupLaunchAgentIfMissing() is the usual way in: it builds the manager for the running
 * bundle, checks the files on a worker thread, and installs only when they are missing or name
 * another program. Every launchctl call goes through runProcess(), which gives the child a small
 * environment and turns a failure into an exception. Failures reach the caller as E or FileError,
 * apart from the clean-up of the old property list, which ignores them.
 */
#include "LaunchAgentManager.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Platform/ActivationFile.h>
#include <Platform/Bundle.h>
#include <Platform/FileReplacement.h>
#include <Platform/ProgramTable.h>
#include <Platform/PropertyList.h>
#include <Platform/UserDirectories.h>
#include <Preferences/UserDefaults.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace {

// What the child sees of the caller's environment: PATH, and on Linux the variables through which
// a program finds the user's session (its bus, its data folder), which is what launchctl reaches
// through the caller's login session on macOS.
QProcessEnvironment childEnvironment()
{
    // Starts empty rather than as a copy of the caller's, so nothing but the variables inserted
    // below is passed on.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
#ifndef Q_OS_MACOS
    const QProcessEnvironment caller = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
        const QString variable = QString::fromLatin1(name);
        // Copied only when set, so the child can still tell an absent variable from an empty one.
        if (caller.contains(variable))
            environment.insert(variable, caller.value(variable));
    }
#endif
    return environment;
}

// Gives nothing for output that is empty or not valid UTF-8; E then falls back to its fixed text.
std::optional<QString> decodedOutput(const QByteArray &output)
{
    if (output.isEmpty())
        return std::nullopt;
    // Stateless makes a character cut off at the end count as an error, instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Runs the program to its end; its standard output is read while it runs and becomes the error's
// text when it ends with a status other than 0.
QCoro::Task<void> runProcess(QString launchPath, QStringList arguments)
{
    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    // Input and standard error are shared with this process; only standard output is captured, for
    // the error text. All of this must be set before the start.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const bool started = co_await qCoro(process).start(launchPath, arguments);
    if (!started)
        throw LaunchAgentManager::FileError((QStringLiteral("无法运行launchctl：") + process.errorString()).toStdString());
    // -1 means no time limit: the coroutine stays suspended until the program ends.
    co_await qCoro(process).waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is ruled out first and
    // also ends in E.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return;
    throw LaunchAgentManager::E(decodedOutput(process.readAllStandardOutput()));
}

QString launchAgentsFolder()
{
    return QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library/LaunchAgents"));
}

// Escapes the ampersand, the angle brackets and the double quote, so a path that holds one of them
// still gives a well-formed property list.
QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

#ifndef Q_OS_MACOS
// What our launchctl made of the agent. A file that is not what it would write now names another
// program, or this one in a form the bus reads differently; a missing one is an agent not loaded,
// which a present property list leaves alone on macOS as well.
bool activationFileNamesAnotherProgram(const QString &label, const QString &program)
{
    try {
        const QByteArray expected = Platform::ActivationFile(label, program).content();
        QFile file(Platform::ActivationFile::pathFor(label));
        // Reads one byte more than expected, so a longer file that merely begins with the right
        // content still differs: for 100 expected bytes up to 101 are read. A file that cannot be
        // opened gives false.
        return file.open(QIODevice::ReadOnly) && file.read(expected.size() + 1) != expected;
    } catch (const std::invalid_argument &) {
        // Our launchctl makes no file of such an agent, so none can be this one's.
        return false;
    }
}
#endif

} // namespace

// what() and errorDescription() carry the same text, and the stored optional is filled even when
// none was given.
LaunchAgentManager::E::E(const std::optional<QString> &errorDescription)
    : std::runtime_error(errorDescription.value_or(QStringLiteral("Unknown error.")).toStdString()),
      errorDescription_(errorDescription.value_or(QStringLiteral("Unknown error.")))
{
}

LaunchAgentManager::LaunchAgentManager(QString serviceIdentifier, QString executablePath, QString bundleIdentifier)
    : serviceIdentifier(std::move(serviceIdentifier)), executablePath(std::move(executablePath)), bundleIdentifier(std::move(bundleIdentifier))
{
}

LaunchAgentManager LaunchAgentManager::makeLaunchAgentManager()
{
    const QString base = bundleIdentifierBase();
    return LaunchAgentManager(base + QStringLiteral(".CommunicationBridge"),
                              QDir(Platform::Bundle::main().contentsPath()).filePath(QStringLiteral("Applications/CommunicationBridge")), base);
}

QCoro::Task<void> LaunchAgentManager::setupLaunchAgentIfMissing()
{
    const LaunchAgentManager manager = makeLaunchAgentManager();
    // The worker gets a pointer to the manager, which lives in this coroutine's frame while the
    // check is awaited.
    const bool installed = co_await QtConcurrent::run(&LaunchAgentManager::isInstalled, &manager);
    if (installed)
        co_return;
    co_await manager.setupLaunchAgent();
    // Reached only after a successful set-up, since a failure throws above; the old property list
    // then stays in place.
    manager.removeObsoleteLaunchAgent();
}

bool LaunchAgentManager::isInstalled() const
{
    const QString path = launchAgentPath();
    if (!QFileInfo::exists(path))
        return false;
    // A file that names no program is left as it is, whatever it holds.
    const std::optional<QVariant> list = Platform::PropertyList::readFile(path);
    // An unreadable list or a missing key gives an invalid QVariant, whose type is not a string,
    // so the comparison below is passed over.
    const QVariant program = list ? list->toMap().value(QStringLiteral("Program")) : QVariant();
    if (program.typeId() == QMetaType::QString && program.toString() != executablePath)
        return false;
#ifndef Q_OS_MACOS
    if (activationFileNamesAnotherProgram(serviceIdentifier, executablePath))
        return false;
#endif
    return true;
}

QString LaunchAgentManager::launchAgentPath() const
{
    return QDir(launchAgentsFolder()).filePath(serviceIdentifier + QStringLiteral(".plist"));
}

// Each value is put into a line of its own, so a "%1" inside a path is never taken for another
// placeholder. The label serves as the service name too.
QByteArray LaunchAgentManager::propertyList() const
{
    const QString label = xmlText(serviceIdentifier);
    const QStringList lines{
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"),
        QStringLiteral(R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"),
        QStringLiteral(R"(<plist version="1.0">)"),
        QStringLiteral("<dict>"),
        QStringLiteral("    <key>Label</key>"),
        QStringLiteral("    <string>%1</string>").arg(label),
        QStringLiteral("    <key>Program</key>"),
        QStringLiteral("    <string>%1</string>").arg(xmlText(executablePath)),
        QStringLiteral("    <key>MachServices</key>"),
        QStringLiteral("    <dict>"),
        QStringLiteral("        <key>%1</key>").arg(label),
        QStringLiteral("        <true/>"),
        QStringLiteral("    </dict>"),
        QStringLiteral("    <key>AssociatedBundleIdentifiers</key>"),
        QStringLiteral("    <array>"),
        QStringLiteral("        <string>%1</string>").arg(xmlText(bundleIdentifier)),
        QStringLiteral("        <string>%1</string>").arg(label),
        QStringLiteral("    </array>"),
        QStringLiteral("</dict>"),
        QStringLiteral("</plist>"),
    };
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QCoro::Task<void> LaunchAgentManager::setupLaunchAgent() const
{
    Logger::client().info(QStringLiteral("Creating and loading bridge launch agent"));
    const QByteArray content = propertyList();
    const QString folder = launchAgentsFolder();
    // mkdir makes just the last folder of the path, so a missing parent ends in this error.
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
        throw FileError(QStringLiteral("无法创建文件夹「%1」").arg(folder).toStdString());
    const QString path = launchAgentPath();
    // The write is awaited before the load, because launchctl is handed only the path and reads
    // the file itself.
    const std::optional<QString> problem = co_await QtConcurrent::run(&Platform::FileReplacement::write, path, content);
    if (problem)
        throw FileError(QStringLiteral("无法写入文件「%1」：%2").arg(path, *problem).toStdString());
    try {
        const QStringList arguments{QStringLiteral("load"), path};
        co_await runProcess(Platform::ProgramTable::path(Platform::ExternalProgram::launchctl), arguments);
    } catch (...) {
        // A property list left behind would keep every later start from trying again.
        QFile::remove(path);
        // Passed on unchanged, so the caller still sees whether launchctl failed to start or ended
        // with an error.
        throw;
    }
    // Recorded only after a successful load. A build number that is not a string is handed over as
    // no value.
    const QVariant version = Platform::Bundle::main().infoDictionary().value(QStringLiteral("CFBundleVersion"));
    UserDefaults::standard()->setValueForKey(version.typeId() == QMetaType::QString ? std::optional<QVariant>(version) : std::nullopt,
                                             lastLaunchAgentVersionKey);
}

void LaunchAgentManager::removeObsoleteLaunchAgent() const
{
    const QString path = launchAgentPath();
    const QString obsolete = QString(path).replace(QStringLiteral("ExtensionService"), QStringLiteral("XPCService"));
    // A path without "ExtensionService" comes back from replace() unchanged; without the
    // comparison, the current agent's own property list would be deleted.
    if (obsolete == path || !QFileInfo::exists(obsolete))
        return;
    Logger::client().info(QStringLiteral("Removing old bridge launch agent plist"));
    QFile::remove(obsolete);
}

QCoro::Task<void> LaunchAgentManager::removeLaunchAgent() const
{
    Logger::client().info(QStringLiteral("Unloading and removing bridge launch agent"));
    const QString path = launchAgentPath();
    const QStringList arguments{QStringLiteral("unload"), path};
    // Unloading comes first because launchctl needs the file. If it fails, the exception leaves
    // the property list in place and removal can be tried again.
    co_await runProcess(Platform::ProgramTable::path(Platform::ExternalProgram::launchctl), arguments);
    QFile file(path);
    if (!file.remove())
        throw FileError(QStringLiteral("无法删除文件「%1」：%2").arg(path, file.errorString()).toStdString());
}
