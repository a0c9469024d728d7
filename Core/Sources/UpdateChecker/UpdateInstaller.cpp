#include "UpdateInstaller.h"

#include "FileTree.h"
#include "InstallError.h"
#include "UpdateArchive.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Platform/Bundle.h>

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

QString uniqueSibling(const QString &path, const char *purpose)
{
    return path + u'.' + QLatin1String(purpose) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Copies the new bundle beside the installed one and swaps the two; empty on success, else why
// not, with the installed bundle where it was. Runs on a worker thread.
QString swapBundle(const QString &newBundle, const QString &appPath,
                   const std::function<bool(const QString &, const QString &)> &moveFolder)
{
    const QString staged = uniqueSibling(appPath, "new");
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(newBundle).toStdString(), QFile::encodeName(staged).toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    if (error) {
        removeTree(staged);
        return QString::fromStdString(error.message());
    }
    const QFileInfo installed(appPath);
    const bool hadBundle = installed.exists() || installed.isSymLink();
    const QString aside = uniqueSibling(appPath, "old");
    if (hadBundle && !moveFolder(appPath, aside)) {
        removeTree(staged);
        return QStringLiteral("the installed bundle cannot be moved aside");
    }
    if (!moveFolder(staged, appPath)) {
        if (hadBundle)
            moveFolder(aside, appPath);
        removeTree(staged);
        return QStringLiteral("the new bundle cannot be moved into place");
    }
    if (hadBundle)
        removeTree(aside);
    return {};
}

void printLine(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

InstallerOptions InstallerOptions::fromRunningBundle(const QString &appName)
{
    InstallerOptions options;
    options.appName = appName;
    options.applicationPath = Platform::Bundle::main().bundlePath();
    options.publicKey = infoPlistString(QStringLiteral("UPDATE_PUBLIC_KEY"));
    const QString identifier = infoPlistString(QStringLiteral("CFBundleIdentifier"));
    options.hostBusName = identifier.isEmpty() ? bundleIdentifierBase() : identifier;
    return options;
}

UpdateInstaller::UpdateInstaller(InstallerOptions options) : options_(std::move(options))
{
    if (!options_.moveFolder)
        options_.moveFolder = [](const QString &from, const QString &to) { return QDir().rename(from, to); };
}

QCoro::Task<void> UpdateInstaller::mountAndInstall(QString dmgPath) const
{
    const QString appPath = options_.applicationPath;
    QString mountPoint;
    try {
        mountPoint = co_await loadDmg(dmgPath);
        const QFileInfo newBundle(mountPoint + u'/' + bundleName());
        if (!newBundle.isDir() || newBundle.isSymLink())
            throw InstallError(InstallError::Kind::copyAppFailed);
        co_await quitApp(options_.appName);
        co_await copyApp(mountPoint, appPath);
        relaunchApp(appPath);
        co_await detachVolumeIfMounted(mountPoint);
        mountPoint.clear();
        co_await deleteTempDmg(dmgPath);
    } catch (const std::exception &error) {
        Logger::updateChecker().error(QString::fromUtf8(error.what()));
    }
    if (!mountPoint.isEmpty())
        co_await detachVolumeIfMounted(mountPoint);
}

QCoro::Task<QString> UpdateInstaller::loadDmg(QString dmgPath) const
{
    const UpdateArchive::Extraction extraction
        = co_await QtConcurrent::run(UpdateArchive::stage, dmgPath, signaturePath(dmgPath), options_.publicKey, ExtractionLimits());
    if (extraction.folder.isEmpty()) {
        Logger::updateChecker().info(QStringLiteral("loadDmg error: ") + extraction.problem);
        throw InstallError(InstallError::Kind::loadDmgFailed);
    }
    co_return extraction.folder;
}

QCoro::Task<void> UpdateInstaller::quitApp(QString) const
{
    try {
        co_await HostApplication::quit(options_.hostBusName, options_.hostExitTimeout);
    } catch (const std::runtime_error &error) {
        Logger::updateChecker().info(QStringLiteral("quitApp error: ") + QString::fromUtf8(error.what()));
        throw InstallError(InstallError::Kind::quitAppFailed);
    }
}

QCoro::Task<void> UpdateInstaller::copyApp(QString volumeMountPoint, QString appPath) const
{
    const QString newBundle = volumeMountPoint + u'/' + bundleName();
    const QString problem = co_await QtConcurrent::run(swapBundle, newBundle, appPath, options_.moveFolder);
    if (!problem.isEmpty()) {
        Logger::updateChecker().info(QStringLiteral("copyApp error, copyOutputString:") + problem);
        throw InstallError(InstallError::Kind::copyAppFailed);
    }
}

void UpdateInstaller::relaunchApp(const QString &appPath) const
{
    const QString program = appPath + QStringLiteral("/Contents/MacOS/") + options_.appName;
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(appPath);
    if (!process.startDetached()) {
        Logger::updateChecker().info(QStringLiteral("relaunchApp error, relaunchOutputString:") + process.errorString());
        throw InstallError(InstallError::Kind::relaunchAppFailed);
    }
}

QCoro::Task<void> UpdateInstaller::deleteTempDmg(QString dmgPath) const
{
    if (!QFileInfo::exists(dmgPath)) {
        printLine(QStringLiteral("文件不存在: ") + dmgPath);
        co_return;
    }
    QFile archive(dmgPath);
    if (!archive.remove()) {
        Logger::updateChecker().info(QStringLiteral("deleteTempDmg error: ") + archive.errorString());
        throw InstallError(InstallError::Kind::deleteTempDmgFailed);
    }
    QFile::remove(signaturePath(dmgPath));
}

QCoro::Task<void> UpdateInstaller::detachVolumeIfMounted(QString volumePath) const
{
    if (QFileInfo::exists(volumePath))
        co_await QtConcurrent::run(removeTree, volumePath);
}
