/*
 * Converts a colour to and from its JSON object and to a QColor, narrowing the components from
 * double to float.
 */
#include "StorableColor.h"

#include "JsonDecoding.h"

QColor StorableColor::color() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

void to_json(nlohmann::json &json, const StorableColor &color)
{
    json = {{"red", color.red}, {"green", color.green}, {"blue", color.blue}, {"alpha", color.alpha}};
}

void from_json(const nlohmann::json &json, StorableColor &color)
{
    JsonDecoding::requireObject(json, QStringLiteral("StorableColor"));
    // Fields are assigned one by one, so when "blue" is missing, red and green have already been
    // overwritten.
    color.red = JsonDecoding::requiredNumber(json, "red");
    color.green = JsonDecoding::requiredNumber(json, "green");
    color.blue = JsonDecoding::requiredNumber(json, "blue");
    color.alpha = JsonDecoding::requiredNumber(json, "alpha");
}
