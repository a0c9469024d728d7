#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// Gives the test a bundle identifier base of its own while it lives, so its bridge name never
// meets that of a test running beside it on the same session bus. Given the product's bundle, the
// test's main bundle has that bundle's Info.plist (names, version) and pictures besides.
class ScopedProductIdentity
{
public:
    explicit ScopedProductIdentity(const QString &productBundle = {});
    ~ScopedProductIdentity();
    ScopedProductIdentity(const ScopedProductIdentity &) = delete;
    ScopedProductIdentity &operator=(const ScopedProductIdentity &) = delete;

    const QString &bundleIdentifierBase() const { return base_; }

private:
    QTemporaryDir folder_;
    QString base_;
};

// Starts the bus daemon with the configuration file and returns the address it prints once it
// listens; empty when it did not start. The daemon keeps the environment set on the process.
QString startBusDaemon(QProcess &daemon, const QString &config);

// A bus daemon of the test's own that lets every user connect, so a fake can run under another
// user id than the test.
class OpenBus
{
public:
    OpenBus();
    ~OpenBus();
    OpenBus(const OpenBus &) = delete;
    OpenBus &operator=(const OpenBus &) = delete;

    // Empty when the daemon did not start.
    const QString &address() const { return address_; }
    QDBusConnection connection() const;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString connectionName_;
};

} // namespace TestSupport
