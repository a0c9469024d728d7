#pragma once

#include <QDBusMessage>
#include <QString>

#include <stdexcept>

// An error the other side of a call replied with: a domain, a code and a description, as the
// platform's error objects carry them. On the bus it is an error reply named errorName whose
// arguments are the description (s), the domain (s) and the code (x).
class XPCReplyError : public std::runtime_error
{
public:
    static inline const QString errorName = QStringLiteral("com.orvanta.navello.Error");

    XPCReplyError(QString domain, qint64 code, const QString &description);

    // The error a reply message carries; an error reply of another name is not one of ours and
    // gives XPCConnectionError.
    static std::exception_ptr fromReply(const QDBusMessage &reply);
    // The error reply to a call.
    QDBusMessage replyTo(const QDBusMessage &call) const;

    const QString &domain() const { return domain_; }
    qint64 code() const { return code_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    QString domain_;
    qint64 code_;
};
