#pragma once

#include <Support/AwaitHelpers.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace TestSupport {

// An unlocked keyring serving the secrets on the session bus that DBUS_SESSION_BUS_ADDRESS names
// (a bus of the test's own), as the desktop's keyring serves them on the user's session bus. It
// runs while the object lives. Stopped, it answers nothing, as a hung keyring or one waiting for
// the user to unlock it; its calls wait on the bus and are answered once it goes on.
class BusKeyring
{
public:
    BusKeyring()
    {
        const QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QFile::setPermissions(runtimeFolder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        // A folder of its own, or it would find the keyring daemon of the enclosing session and
        // hand over to that one.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder_.path());
        // Keyring files of its own: an earlier keyring of the process left a login keyring in the
        // process's data folder, locked with another password.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder_.path());
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        daemon_.write(QUuid::createUuid().toByteArray(QUuid::Id128));
        daemon_.closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
        waitUntil([&] {
            return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value() || daemon_.state() == QProcess::NotRunning;
        });
        QDBusConnection::disconnectFromBus(connectionName_);
        // The keychain of this process reaches the keyring through GLib's shared connection to
        // the session bus, which by default ends the process when the bus goes; the test's bus
        // goes before the test ends. Held here, the connection the keychain finds is this one.
        glibBus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (glibBus_)
            g_dbus_connection_set_exit_on_close(glibBus_.get(), FALSE);
    }
    ~BusKeyring()
    {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    BusKeyring(const BusKeyring &) = delete;
    BusKeyring &operator=(const BusKeyring &) = delete;

    void stopAnswering() { ::kill(pid_t(daemon_.processId()), SIGSTOP); }
    void answerAgain() { ::kill(pid_t(daemon_.processId()), SIGCONT); }

private:
    struct Unref
    {
        void operator()(GDBusConnection *connection) const { g_object_unref(connection); }
    };

    std::unique_ptr<GDBusConnection, Unref> glibBus_;
    QTemporaryDir runtimeFolder_;
    QTemporaryDir dataFolder_;
    QProcess daemon_;
    QString connectionName_ = QStringLiteral("keyring-bus-") + QUuid::createUuid().toString(QUuid::Id128);
};

} // namespace TestSupport
