#pragma once

#include <Utils/JsonUtils.h>

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <stdexcept>

// The JSON value a message carries in its bytes. Every byte belongs to the value, so nothing can
// ride along behind it. A body that is no JSON, or not of the type asked for, throws
// std::invalid_argument, whose text names the fault's kind, byte and key path but never quotes the
// body: it is a caller's data, often the user's code.
class JsonBody
{
public:
    JsonBody() = delete;

    static nlohmann::json parse(QByteArrayView body);

    template<typename T>
    static T decode(QByteArrayView body)
    {
        const nlohmann::json value = parse(body);
        try {
            return value.get<T>();
        } catch (const nlohmann::json::exception &error) {
            throw refusal(JsonUtils::describe(error, body));
        }
    }

private:
    static std::invalid_argument refusal(const QString &fault);
};
