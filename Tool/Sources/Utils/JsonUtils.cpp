#include "JsonUtils.h"

#include <QStringEncoder>

QString JsonUtils::describe(const std::exception &error)
{
    // nlohmann's parse errors quote the text around the fault ("last read: ..."); keep only the
    // error's kind and the byte position.
    if (const auto *parse = dynamic_cast<const nlohmann::json::parse_error *>(&error))
        return QStringLiteral("parse error %1 at byte %2").arg(parse->id).arg(parse->byte);
    // Type errors ("type must be string, but is number") and missing keys name types and keys of
    // our own records, never values.
    if (const auto *type = dynamic_cast<const nlohmann::json::type_error *>(&error); type && type->id == 316)
        return QStringLiteral("type error 316: text is not valid UTF-8");
    if (const auto *json = dynamic_cast<const nlohmann::json::exception *>(&error)) {
        const std::string text = json->what();
        const auto bracket = text.find("] ");
        return QString::fromStdString(bracket == std::string::npos ? text : text.substr(bracket + 2));
    }
    return QString::fromUtf8(error.what());
}

std::optional<std::string> JsonUtils::utf8(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes.toStdString();
}
