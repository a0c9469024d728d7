#pragma once

#include "ExtractionLimits.h"
#include "HostApplication.h"
#include "InstallOutcome.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class BundleSwap;

// Where and how an update is installed.
struct InstallerOptions
{
    // The installed application's name: the bundle is "<appName>.app", its program
    // "Contents/MacOS/<appName>".
    QString appName;
    // The installed bundle; the running bundle by default.
    QString applicationPath;
    // The bundle this process runs from: the installed one, or an old one that a rollback could
    // not put back beside it, which the next start puts back in place. It is never removed.
    QString runningBundlePath;
    // The base64 key that signs updates (Info.plist "UPDATE_PUBLIC_KEY"); without one nothing
    // is installed.
    QString publicKey;
    // The running host's name on the session bus (its bundle identifier), and that bus.
    QString hostBusName;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // How long the running host has to quit, all its answers included.
    std::chrono::milliseconds hostExitTimeout = HostApplication::defaultExitTimeout;
    // How long a started host has to take its bus name before it counts as not running.
    std::chrono::milliseconds hostStartTimeout = HostApplication::defaultStartTimeout;
    ExtractionLimits limits;
    // Renames a folder, as rename(2) does; called off the event loop's thread.
    std::function<bool(const QString &from, const QString &to)> moveFolder;

    // The product's values: the running bundle (the installed one also when this runs from an
    // old bundle a rollback could not put back), its name, key and bundle identifier.
    static InstallerOptions fromRunningBundle(const QString &appName);
};

// Installs a downloaded update: checks the archive's signature, reads it into a private folder
// (the "mount point"), copies the new bundle beside the installed one, asks the running host to
// quit, swaps the two by renames, starts the new one, sees it take its bus name and removes what
// it downloaded.
//
// The product is never left missing or stopped: everything that can fail for want of room or
// rights happens while the host still runs; a failure after its quit, a new host not seen
// running among them, puts the installed bundle back and starts it again; a host that quits only
// after the wait is started again from the bundle in place. A step fails by its outcome. File
// work runs on worker threads and every step is awaited, so the event loop keeps running.
class UpdateInstaller
{
public:
    explicit UpdateInstaller(InstallerOptions options);

    // The whole installation; never throws: a failed step is logged and the run ends, with the
    // extracted folder, the staged copy and the download removed.
    QCoro::Task<InstallOutcome> mountAndInstall(QString dmgPath) const;

    // Verifies the archive against "<dmgPath>.minisig" and reads it into a new private folder,
    // whose path it returns; throws InstallError(loadDmgFailed).
    QCoro::Task<QString> loadDmg(QString dmgPath) const;
    // Throws InstallError(quitAppFailed); a host that quits later is started again then.
    QCoro::Task<void> quitApp(QString appName) const;
    // Starts the bundle's program detached and waits until it has taken the host's bus name;
    // throws InstallError(relaunchAppFailed) when it cannot start, ends first or is not seen in
    // time (then it is killed, so it never runs beside the host started instead).
    QCoro::Task<void> relaunchApp(QString appPath) const;
    // Removes the archive and its signature, whichever of them is there; when the archive is gone
    // already, says so on standard output. Throws InstallError(deleteTempDmgFailed).
    QCoro::Task<void> deleteTempDmg(QString dmgPath) const;
    // Removes a folder that loadDmg made; false when something of it stays.
    QCoro::Task<bool> detachVolumeIfMounted(QString volumePath) const;
    // Puts back at the installed path the old bundle this process runs from, when a rollback left
    // it beside that path, setting aside what is there instead; then removes what an earlier run
    // left: its private folders and copies beside the installed bundle, named as it names them.
    // Logs each; never fails.
    QCoro::Task<void> removeLeftovers() const;

    static QString signaturePath(const QString &dmgPath) { return dmgPath + QStringLiteral(".minisig"); }

private:
    QString bundleName() const { return options_.appName + QStringLiteral(".app"); }
    // Checks the new bundle and copies it beside the installed one; throws
    // InstallError(copyAppFailed).
    QCoro::Task<void> copyApp(QString volumeMountPoint, std::shared_ptr<BundleSwap> swap) const;
    // After the quit: the renames, the start, and the way back when either fails.
    QCoro::Task<InstallOutcome> replaceApp(std::shared_ptr<BundleSwap> swap) const;
    // relaunchApp's outcome as a value.
    QCoro::Task<bool> relaunched(QString appPath) const;
    QCoro::Task<void> cleanUp(std::shared_ptr<BundleSwap> swap, QString volumePath, QString dmgPath) const;

    InstallerOptions options_;
};
