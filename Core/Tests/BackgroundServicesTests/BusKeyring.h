#pragma once

#include <Support/AwaitHelpers.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
// the user to unlock it; its calls wait on the bus and are answered once it goes on. Locked, what
// needs its secrets asks the user to unlock it, and with no prompter on the bus that fails at once.
class BusKeyring
{
public:
    BusKeyring()
    {
        QFile::setPermissions(runtimeFolder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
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
        daemon_.write(password_);
        daemon_.closeWriteChannel();
        waitUntil([&] {
            return bus_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value() || daemon_.state() == QProcess::NotRunning;
        });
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
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    BusKeyring(const BusKeyring &) = delete;
    BusKeyring &operator=(const BusKeyring &) = delete;

    void stopAnswering() { ::kill(pid_t(daemon_.processId()), SIGSTOP); }
    void answerAgain() { ::kill(pid_t(daemon_.processId()), SIGCONT); }

    // Locks the keyring, as its user or the desktop may.
    void lock()
    {
        call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
             {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(loginCollection)})});
    }
    // Unlocks it with its password, as the user does in the keyring's prompt.
    void unlock()
    {
        // The password travels as a secret of a session in the clear, which belongs to the
        // connection that opened it.
        const QDBusMessage opened = call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
                                         {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        QDBusArgument secret;
        secret.beginStructure();
        secret << opened.arguments().value(1).value<QDBusObjectPath>() << QByteArray() << password_ << QStringLiteral("text/plain");
        secret.endStructure();
        call(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"), QStringLiteral("UnlockWithMasterPassword"),
             {QVariant::fromValue(QDBusObjectPath(loginCollection)), QVariant::fromValue(secret)});
    }

private:
    static constexpr const char *loginCollection = "/org/freedesktop/secrets/collection/login";

    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"), interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }

    struct Unref
    {
        void operator()(GDBusConnection *connection) const { g_object_unref(connection); }
    };

    std::unique_ptr<GDBusConnection, Unref> glibBus_;
    QTemporaryDir runtimeFolder_;
    QTemporaryDir dataFolder_;
    QProcess daemon_;
    const QByteArray password_ = QUuid::createUuid().toByteArray(QUuid::Id128);
    QDBusConnection bus_ = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                         QStringLiteral("keyring-bus-") + QUuid::createUuid().toString(QUuid::Id128));
};

} // namespace TestSupport
