/*
 * Stores a font as Base64 of its Qt text and reads it back in stages: Base64, field count, font
 * parsing, then a check that the family is installed. Both the decoder and fontOrMonospaced fall
 * back to the system's fixed-pitch font at the requested size.
 */
#include "StorableFont.h"

#include "JsonDecoding.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// Every version of Qt's font text form has at least the family, the sizes, the style hint, the
// weight and five flags; QFont::fromString alone takes any single word for a family name.
constexpr qsizetype minimumFontTextFields = 10;

bool isInstalled(const QString &family)
{
    // The second test accepts the system's fixed-pitch family even when the font database does not
    // list it under that name.
    return QFontDatabase::hasFamily(family) || family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace

QFont monospacedSystemFont(double pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont fontOrMonospaced(const QString &name, double pointSize)
{
    if (!isInstalled(name))
        return monospacedSystemFont(pointSize);
    QFont font(name);
    font.setPointSizeF(pointSize);
    return font;
}

void to_json(nlohmann::json &json, const StorableFont &font)
{
    json = {{"nsFont", QString::fromLatin1(font.nsFont.toString().toUtf8().toBase64())}};
}

void from_json(const nlohmann::json &json, StorableFont &font)
{
    JsonDecoding::requireObject(json, QStringLiteral("StorableFont"));
    const QString base64 = JsonDecoding::requiredText(json, "nsFont");
    // Without the abort option, characters outside the Base64 alphabet would be skipped and
    // damaged text could still decode to something.
    const auto bytes = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        throw SettingsDecodingError(SettingsDecodingError::Kind::dataCorrupted, QStringLiteral("Encountered Data is not valid Base64."));
    const QString text = QString::fromUtf8(*bytes);
    QFont decoded;
    // The field count is tested first: "Helvetica" splits into one field, fewer than 10, and is
    // refused although fromString would accept it.
    if (text.split(u',').size() < minimumFontTextFields || !decoded.fromString(text))
        throw SettingsDecodingError(SettingsDecodingError::Kind::dataCorrupted, QStringLiteral("Failed to decode NSFont"));
    // The target is assigned only here, so a throw leaves it unchanged. In the fallback only the
    // size survives; weight and style are dropped.
    font.nsFont = isInstalled(decoded.family()) ? decoded : monospacedSystemFont(decoded.pointSizeF());
}
