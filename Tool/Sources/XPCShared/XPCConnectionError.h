#pragma once

#include <QString>

#include <stdexcept>

// The link to the other side failed: the bus could not deliver a call or its reply, the peer is
// gone or runs under another user, or the connection was closed while the call waited. `name` is
// the bus's error name (or ours, errorName(...) below), the description its text.
class XPCConnectionError : public std::runtime_error
{
public:
    static inline const QString invalidatedName = QStringLiteral("com.orvanta.navello.Error.ConnectionInvalidated");
    static inline const QString refusedPeerName = QStringLiteral("com.orvanta.navello.Error.PeerRefused");
    static inline const QString invalidReplyName = QStringLiteral("com.orvanta.navello.Error.InvalidReply");

    XPCConnectionError(QString name, const QString &description);

    const QString &name() const { return name_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    QString name_;
};
