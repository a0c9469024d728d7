/*
 * Carries a downloaded update from archive to running host as a chain of coroutines.
 * mountAndInstall loads, copies, quits the host and then swaps; the extracted folder feeds the
 * copy, and one shared BundleSwap goes from the copy through the swap to the clean-up. Steps up to
 * the quit fail by throwing InstallError, while a failed swap or start after it is turned into an
 * InstallOutcome, because the old bundle has to be restored first. removeLeftovers stands apart
 * from this chain and deals with what earlier runs left.
 */
#include "UpdateInstaller.h"

#include "BundleSwap.h"
#include "FileTree.h"
#include "InstallError.h"
#include "UpdateArchive.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Platform/Bundle.h>
#include <Platform/ProcessEndWatch.h>
#include <Utils/StandardOutput.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace {

// What earlier runs may have left: private folders of this user in the temporary folder, and
// copies beside the installed bundle, never the bundle this process runs from.
QStringList leftovers(const QString &appPath, const QString &runningBundle)
{
    QStringList found = BundleSwap::leftoversBeside(appPath);
    // QFileInfo equality compares the locations, not the text, so the running bundle is kept even
    // when its path is spelled differently.
    found.removeIf([running = QFileInfo(runningBundle)](const QString &path) { return QFileInfo(path) == running; });
    for (const QFileInfo &folder : UpdateArchive::stagingFolderName().foldersIn(QDir::tempPath())) {
        // The temporary folder may be shared, and another user's run can have made a folder of the
        // same form.
        if (folder.ownerId() == ::getuid())
            found.append(folder.filePath());
    }
    return found;
}

bool isBundleFolder(const QString &path)
{
    const QFileInfo found(path);
    // isDir() follows links, so a link to a folder passes it and has to be ruled out separately.
    return found.isDir() && !found.isSymLink();
}

// Starts the program of the bundle at the path detached, in the bundle's folder: empty, with its
// process id, or why not.
QString startProgram(const QString &appPath, const QString &appName, qint64 *processId)
{
    QProcess process;
    process.setProgram(appPath + QStringLiteral("/Contents/MacOS/") + appName);
    process.setWorkingDirectory(appPath);
    return process.startDetached(processId) ? QString() : process.errorString();
}

void logRelaunchError(const QString &problem)
{
    Logger::updateChecker().info(QStringLiteral("relaunchApp error, relaunchOutputString:") + problem);
}

// Starts the program without waiting for it; false, logged, when it cannot start.
bool startedDetached(const QString &appPath, const QString &appName)
{
    // The id is not used afterwards: success here means that the process was started, not that it
    // took its bus name.
    qint64 processId = 0;
    const QString problem = startProgram(appPath, appName, &processId);
    if (!problem.isEmpty())
        logRelaunchError(problem);
    return problem.isEmpty();
}

} // namespace

InstallerOptions InstallerOptions::fromRunningBundle(const QString &appName)
{
    InstallerOptions options;
    options.appName = appName;
    options.runningBundlePath = Platform::Bundle::main().bundlePath();
    options.applicationPath = BundleSwap::installedPathOf(options.runningBundlePath);
    options.publicKey = infoPlistString(QStringLiteral("UPDATE_PUBLIC_KEY"));
    const QString identifier = infoPlistString(QStringLiteral("CFBundleIdentifier"));
    // hostBusName is both the name asked to quit and the name a started host must take, so it
    // needs a value even without an identifier in the Info.plist.
    options.hostBusName = identifier.isEmpty() ? bundleIdentifierBase() : identifier;
    return options;
}

UpdateInstaller::UpdateInstaller(InstallerOptions options) : options_(std::move(options))
{
    // Left unset, the mover would be an empty std::function, which throws when called; this gives
    // BundleSwap one that works.
    if (!options_.moveFolder)
        options_.moveFolder = [](const QString &from, const QString &to) { return QDir().rename(from, to); };
}

QCoro::Task<InstallOutcome> UpdateInstaller::mountAndInstall(QString dmgPath) const
{
    // Shared because the steps take it by value: each coroutine then keeps it alive while a worker
    // thread uses the raw pointer.
    const auto swap = std::make_shared<BundleSwap>(options_.applicationPath, options_.moveFolder);
    QString mountPoint;
    // Changed only by what replaceApp returns, so an exception from loading, copying or quitting
    // leaves it at notInstalled.
    InstallOutcome outcome = InstallOutcome::notInstalled;
    try {
        mountPoint = co_await loadDmg(dmgPath);
        co_await copyApp(mountPoint, swap);
        co_await quitApp(options_.appName);
        outcome = co_await replaceApp(swap);
    } catch (const std::exception &error) {
        Logger::updateChecker().error(QString::fromUtf8(error.what()));
    }
    // Placed after the handler because a catch block may not contain co_await; success and failure
    // both pass through here. mountPoint is still empty when loading failed, which tells cleanUp
    // that there is no folder to remove.
    co_await cleanUp(swap, mountPoint, dmgPath);
    co_return outcome;
}

QCoro::Task<QString> UpdateInstaller::loadDmg(QString dmgPath) const
{
    // QtConcurrent::run copies its arguments, so the worker does not depend on this coroutine's
    // strings or on options_.
    const UpdateArchive::Extraction extraction
        = co_await QtConcurrent::run(UpdateArchive::stage, dmgPath, signaturePath(dmgPath), options_.publicKey, options_.limits);
    if (extraction.folder.isEmpty()) {
        Logger::updateChecker().info(QStringLiteral("loadDmg error: ") + extraction.problem);
        throw InstallError(InstallError::Kind::loadDmgFailed);
    }
    co_return extraction.folder;
}

// The name passed in is ignored: the host is found by options_.hostBusName alone.
QCoro::Task<void> UpdateInstaller::quitApp(QString) const
{
    // A host that quits after the wait has given up leaves the installed bundle as it was, and
    // nothing would start it again.
    auto startAgain = [appPath = options_.applicationPath, appName = options_.appName] {
        // This can run long after quitApp has thrown, so it works on captured copies and touches
        // neither the coroutine nor the installer.
        Logger::updateChecker().info(QStringLiteral("The host quit after the update had stopped waiting; starting it again from ") + appPath);
        startedDetached(appPath, appName);
    };
    try {
        co_await HostApplication::quit(options_.bus, options_.hostBusName, options_.hostExitTimeout, std::move(startAgain));
    } catch (const std::runtime_error &error) {
        Logger::updateChecker().info(QStringLiteral("quitApp error: ") + QString::fromUtf8(error.what()));
        throw InstallError(InstallError::Kind::quitAppFailed);
    }
}

QCoro::Task<void> UpdateInstaller::copyApp(QString volumeMountPoint, std::shared_ptr<BundleSwap> swap) const
{
    // With the appName "Demo" and the folder "/tmp/x" this is "/tmp/x/Demo.app"; an archive whose
    // bundle has another name fails the next check.
    const QString newBundle = volumeMountPoint + u'/' + bundleName();
    if (!isBundleFolder(newBundle))
        throw InstallError(InstallError::Kind::copyAppFailed);
    const QString problem = co_await QtConcurrent::run(&BundleSwap::stage, swap.get(), newBundle);
    if (!problem.isEmpty()) {
        Logger::updateChecker().info(QStringLiteral("copyApp error, copyOutputString:") + problem);
        throw InstallError(InstallError::Kind::copyAppFailed);
    }
}

QCoro::Task<InstallOutcome> UpdateInstaller::replaceApp(std::shared_ptr<BundleSwap> swap) const
{
    const Logger &logger = Logger::updateChecker();
    const QString appPath = swap->appPath();
    const QString problem = co_await QtConcurrent::run(&BundleSwap::swapIn, swap.get());
    // This value counts only when swapIn failed: the old bundle may then never have moved, or have
    // been returned already, and only one stuck aside rules out a restart in place. After a
    // successful swap, swapBack decides instead.
    bool putBack = !swap->isOldBundleStuckAside();
    if (problem.isEmpty()) {
        const bool newHostRuns = co_await relaunched(appPath);
        if (newHostRuns) {
            // Called only once the new host has been seen on the bus; until then the way back
            // through swapBack must stay open.
            swap->commit();
            co_return InstallOutcome::installed;
        }
        // By now relaunchApp has seen the new program end, or has killed it and waited for that,
        // so the bundles are not exchanged under a host still starting up.
        putBack = co_await QtConcurrent::run(&BundleSwap::swapBack, swap.get());
    } else {
        logger.info(QStringLiteral("swapApp error: ") + problem);
    }
    if (!putBack) {
        logger.error(QStringLiteral("The installed bundle could not be put back in its place; it is at ") + swap->asidePath());
        // The old host is started from where it lies so that the user still has one running. The
        // outcome is rollbackFailed whether or not this start works.
        startedDetached(swap->asidePath(), options_.appName);
        co_return InstallOutcome::rollbackFailed;
    }
    if (!startedDetached(appPath, options_.appName))
        co_return InstallOutcome::rollbackFailed;
    logger.error(QStringLiteral("The update was not installed; the installed version was put back and started again."));
    co_return InstallOutcome::rolledBack;
}

QCoro::Task<bool> UpdateInstaller::relaunched(QString appPath) const
{
    // Turning the exception into a value lets replaceApp await swapBack on failure, which it could
    // not do inside a catch block.
    try {
        co_await relaunchApp(appPath);
    } catch (const InstallError &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> UpdateInstaller::relaunchApp(QString appPath) const
{
    qint64 processId = 0;
    QString problem = startProgram(appPath, options_.appName, &processId);
    if (problem.isEmpty()) {
        // awaitStart takes the watch by reference, and it is needed again below to tell a program
        // that ended from one that was merely slow.
        Platform::ProcessEndWatch program(processId);
        const bool seen = co_await HostApplication::awaitStart(options_.bus, options_.hostBusName, program, options_.hostStartTimeout);
        if (seen)
            co_return;
        if (program.hasEnded()) {
            problem = QStringLiteral("the program ended before it took the bus name ") + options_.hostBusName;
        } else {
            problem = QStringLiteral("the program did not take the bus name %1 in time and was killed").arg(options_.hostBusName);
            program.kill();
            // The signal is awaited because the caller moves the bundle next. The wait is bounded
            // and its result is not checked, so the start counts as failed either way.
            co_await qCoro(&program, &Platform::ProcessEndWatch::ended, options_.hostExitTimeout);
        }
    }
    logRelaunchError(problem);
    throw InstallError(InstallError::Kind::relaunchAppFailed);
}

QCoro::Task<void> UpdateInstaller::cleanUp(std::shared_ptr<BundleSwap> swap, QString volumePath, QString dmgPath) const
{
    const Logger &logger = Logger::updateChecker();
    // The returned paths are those that could not be removed; the extracted folder joins them
    // below if any of it stays.
    QStringList left = co_await QtConcurrent::run(&BundleSwap::removeLeftovers, swap.get());
    if (!volumePath.isEmpty()) {
        const bool detached = co_await detachVolumeIfMounted(volumePath);
        if (!detached)
            left.append(volumePath);
    }
    for (const QString &path : left)
        logger.error(QStringLiteral("Left behind, to be removed at the next start: ") + path);
    // A download that was refused or failed to install is no use to a later run, which
    // downloads afresh.
    try {
        co_await deleteTempDmg(dmgPath);
    } catch (const InstallError &error) {
        // Logged and not passed on, so a download that cannot be deleted does not alter the
        // outcome of the installation.
        logger.error(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> UpdateInstaller::deleteTempDmg(QString dmgPath) const
{
    // The signature goes even when the archive is gone already: alone it serves nothing.
    QFile::remove(signaturePath(dmgPath));
    // A missing archive counts as success, so calling this twice does no harm.
    if (!QFileInfo::exists(dmgPath)) {
        StandardOutput::printLine(QStringLiteral("文件不存在: ") + dmgPath);
        co_return;
    }
    // Removal goes through an object, not the static call used for the signature, because
    // errorString() is needed for the log.
    QFile archive(dmgPath);
    if (!archive.remove()) {
        Logger::updateChecker().info(QStringLiteral("deleteTempDmg error: ") + archive.errorString());
        throw InstallError(InstallError::Kind::deleteTempDmgFailed);
    }
}

QCoro::Task<bool> UpdateInstaller::detachVolumeIfMounted(QString volumePath) const
{
    // A folder that is already gone counts as removed.
    if (!QFileInfo::exists(volumePath))
        co_return true;
    co_return co_await QtConcurrent::run(removeTree, volumePath);
}

QCoro::Task<void> UpdateInstaller::removeLeftovers() const
{
    BundleSwap swap(options_.applicationPath, options_.moveFolder);
    // Runs before the search below, so that leftovers sees the folders as they stand after any
    // move. The worker holds a pointer to the local swap, which stays in the coroutine's frame
    // across the await.
    const BundleSwap::Restoration restoration = co_await QtConcurrent::run(&BundleSwap::restoreStranded, &swap, options_.runningBundlePath);
    // There are three results: moved means success, a source path without a move means a failed
    // attempt, and neither means that there was nothing to restore.
    if (restoration.moved)
        Logger::updateChecker().info(QStringLiteral("Put the installed version back in its place from ") + restoration.from);
    else if (!restoration.from.isEmpty())
        Logger::updateChecker().error(QStringLiteral("Cannot put the installed version back in its place from ") + restoration.from);
    const QStringList found = co_await QtConcurrent::run(leftovers, options_.applicationPath, options_.runningBundlePath);
    // Folders are removed one at a time, and one that resists is logged without stopping the rest.
    for (const QString &path : found) {
        const bool removed = co_await QtConcurrent::run(removeTree, path);
        Logger::updateChecker().info((removed ? QStringLiteral("Removed what an earlier update left: ")
                                              : QStringLiteral("Cannot remove what an earlier update left: "))
                                     + path);
    }
}
