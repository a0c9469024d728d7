#pragma once

#include <Support/AwaitHelpers.h>

#include <Logger/ProductConfiguration.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace TestSupport {

// The product's session item in the keyring on the session bus DBUS_SESSION_BUS_ADDRESS names,
// read and written as another client of the keyring does. This process keeps its own keychain out
// of it: GLib's shared bus connection, and libsecret's service on it, would stay on the bus of the
// first test that used them.
inline QStringList sessionItemAttributes()
{
    return {QStringLiteral("service"), bundleIdentifierBase(), QStringLiteral("accessGroup"), sharedAccessGroup(),
            QStringLiteral("account"), QStringLiteral("account::AuthSession")};
}

// What secret-tool wrote, or none when it failed or did not end.
inline std::optional<QByteArray> runSecretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    if (!waitUntil([&] { return tool.state() == QProcess::NotRunning; }))
        return std::nullopt;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

inline std::optional<QString> sessionInTheKeyring()
{
    const std::optional<QByteArray> found = runSecretTool(QStringList{QStringLiteral("lookup")} + sessionItemAttributes());
    return found ? std::optional(QString::fromUtf8(*found)) : std::nullopt;
}

inline bool storeSessionInTheKeyring(const QString &session)
{
    return runSecretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=session")} + sessionItemAttributes(), session.toUtf8())
        .has_value();
}

} // namespace TestSupport
