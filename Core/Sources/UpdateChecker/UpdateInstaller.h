#pragma once

#include "HostApplication.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

// Where and how an update is installed.
struct InstallerOptions
{
    // The installed application's name: the bundle is "<appName>.app", its program
    // "Contents/MacOS/<appName>".
    QString appName;
    // The installed bundle; the running bundle by default.
    QString applicationPath;
    // The base64 key that signs updates (Info.plist "UPDATE_PUBLIC_KEY"); without one nothing
    // is installed.
    QString publicKey;
    // The running host's name on the session bus (its bundle identifier).
    QString hostBusName;
    std::chrono::milliseconds hostExitTimeout = HostApplication::defaultExitTimeout;
    // Renames a folder, as rename(2) does; called off the event loop's thread.
    std::function<bool(const QString &from, const QString &to)> moveFolder;

    // The product's values: the running bundle, its name, key and bundle identifier.
    static InstallerOptions fromRunningBundle(const QString &appName);
};

// Installs a downloaded update: checks the archive's signature, reads it into a private folder
// (the "mount point"), asks the running host to quit, swaps the new bundle in place of the
// installed one, starts it and removes what it downloaded.
//
// The swap never leaves the application missing: the new bundle is copied beside the installed
// one, the installed one is moved aside, the new one renamed into its place, and the old one
// moved back when that rename fails. A step fails by its outcome. File work runs on worker
// threads and every step is awaited, so the event loop keeps running meanwhile.
class UpdateInstaller
{
public:
    explicit UpdateInstaller(InstallerOptions options);

    // The whole installation; never throws: the failed step is logged and the run ends, with the
    // extracted folder removed and the installed bundle as it was.
    QCoro::Task<void> mountAndInstall(QString dmgPath) const;

    // Verifies the archive against "<dmgPath>.minisig" and reads it into a new private folder,
    // whose path it returns; throws InstallError(loadDmgFailed).
    QCoro::Task<QString> loadDmg(QString dmgPath) const;
    // Throws InstallError(quitAppFailed).
    QCoro::Task<void> quitApp(QString appName) const;
    // Throws InstallError(copyAppFailed).
    QCoro::Task<void> copyApp(QString volumeMountPoint, QString appPath) const;
    // Starts the bundle's program detached; throws InstallError(relaunchAppFailed).
    void relaunchApp(const QString &appPath) const;
    // Removes the archive and its signature; when the archive is gone already, says so on
    // standard output. Throws InstallError(deleteTempDmgFailed).
    QCoro::Task<void> deleteTempDmg(QString dmgPath) const;
    // Removes a folder that loadDmg made; never fails.
    QCoro::Task<void> detachVolumeIfMounted(QString volumePath) const;

    static QString signaturePath(const QString &dmgPath) { return dmgPath + QStringLiteral(".minisig"); }

private:
    QString bundleName() const { return options_.appName + QStringLiteral(".app"); }

    InstallerOptions options_;
};
