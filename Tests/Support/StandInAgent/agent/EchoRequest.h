#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// A message as echo mode reads it: the text of its top-level "id", "method" and "params" values,
// found by walking the JSON text without building a document. Echo mode is what the benchmarks
// measure the agent link against, so its share of a round trip stays close to a plain pipe's.
// Member names are compared as written (an escaped name is another member).
class EchoRequest
{
public:
    // The outline of a JSON object's text; nothing when the text is not one.
    static std::optional<EchoRequest> scan(QByteArrayView body);

    // A message with a text "method" is a request when it has an "id" and a notification
    // otherwise; one without is an answer.
    bool hasTextMethod() const { return method_.startsWith('"'); }
    bool isRequest() const { return hasTextMethod() && !id_.isNull(); }
    bool isNotification() const { return hasTextMethod() && id_.isNull(); }
    // The method's JSON text, quotes included.
    QByteArrayView method() const { return method_; }

    // {"jsonrpc":"2.0","id":<id>,"result":<params, or null without them>}
    QByteArray answer() const;
    // {"jsonrpc":"2.0","id":<id>,"result":<the given JSON text>}
    QByteArray answer(QByteArrayView result) const;

private:
    QByteArrayView id_;
    QByteArrayView method_;
    QByteArrayView params_;
};
