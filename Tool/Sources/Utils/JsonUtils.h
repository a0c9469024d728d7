#pragma once

#include "JsonSupport.h"
#include "StandardOutput.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>

// JSON text to record and back. A failure prints one line on standard output and gives an
// absent result; nothing is thrown. The printed lines never quote the input, which may carry
// a token.
class JsonUtils
{
public:
    JsonUtils() = delete;

    template<typename T>
    static std::optional<T> jsonToObject(const QString &text)
    {
        const std::optional<std::string> bytes = utf8(text);
        if (!bytes) {
            StandardOutput::printLine(QStringLiteral("Invalid JSON string"));
            return std::nullopt;
        }
        try {
            return nlohmann::json::parse(*bytes).get<T>();
        } catch (const std::exception &error) {
            StandardOutput::printLine(QStringLiteral("Failed to decode JSON to object: ")
                                      + describe(error, QByteArrayView(bytes->data(), qsizetype(bytes->size()))));
            return std::nullopt;
        }
    }

    template<typename T>
    static std::optional<QString> objectToJson(const T &value, bool prettyPrinted = false)
    {
        try {
            const nlohmann::json json = value;
            return QString::fromStdString(json.dump(prettyPrinted ? 2 : -1));
        } catch (const std::exception &error) {
            StandardOutput::printLine(QStringLiteral("Failed to encode object to JSON: ") + describe(error));
            return std::nullopt;
        }
    }

    // A JSON error in words that name its kind and number ("type error 302"), the byte of the
    // fault (counted from 1) and the key path of the value at fault where known, and nlohmann's
    // reason up to where it would quote the input: never a value of the input. Without the text
    // that was read (none, or empty), a decoding error names no byte. Errors of our own decoders
    // keep their words.
    static QString describe(const std::exception &error, QByteArrayView text = {});

private:
    static std::optional<std::string> utf8(const QString &text);
};
