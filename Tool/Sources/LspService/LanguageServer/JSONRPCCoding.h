#pragma once

#include "JSONId.h"
#include "JSONRPCResponseError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <variant>

// The outcome a reply to the peer's request carries: a result value or an error object.
using ReplyOutcome = std::variant<nlohmann::json, JSONRPCResponseError>;

// The session's JSON coder: compact text, members in the order written, strict about what JSON
// can carry. Encoding failures throw JSONCodingError(encoding), decoding failures
// JSONCodingError(decoding).
class JSONRPCCoding
{
public:
    JSONRPCCoding() = delete;

    // The most arrays and objects that parse() lets a value sit inside, the message's own object
    // included. The protocol's messages nest a handful of levels (a completion's range puts its
    // line 7 deep). What is read goes on to code that copies, compares, masks and writes it,
    // recursing once per level on the session's thread: a message of a hundred kilobytes nested
    // tens of thousands deep would overflow that thread's stack. Nothing real comes near the
    // bound, and a message at it costs a few thousand frames.
    static constexpr int deepestNesting = 512;

    // Compact JSON text of the value, byte for byte nlohmann's. Text that is not UTF-8 and
    // numbers that are not finite (which JSON cannot carry) fail instead of being altered.
    static QByteArray encode(const nlohmann::json &value);

    // {"jsonrpc":"2.0","id":<id>,"method":<method>,"params":<params>}
    static QByteArray encodeRequest(qint64 id, const QString &method, const nlohmann::json &params);
    // {"jsonrpc":"2.0","method":<method>,"params":<params>}
    static QByteArray encodeNotification(const QString &method, const nlohmann::json &params);
    // {"jsonrpc":"2.0","id":<id>,"error":<error>} or {"jsonrpc":"2.0","id":<id>,"result":<value>}
    static QByteArray encodeReply(const JSONId &id, const ReplyOutcome &outcome);

    // The params' text in a message that encodeRequest or encodeNotification wrote.
    static QByteArrayView paramsOf(const QByteArray &message);

    // The JSON value of the bytes. Text nested deeper than deepestNesting fails as text that is
    // not JSON does, as soon as the reader gets that deep.
    static nlohmann::json parse(const QByteArray &data);
};
