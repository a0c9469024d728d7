#pragma once

#include <QColor>

#include <nlohmann/json_fwd.hpp>

// A colour setting: sRGB components and opacity, each 0...1.
// JSON: {"red": r, "green": g, "blue": b, "alpha": a}, all four required.
struct StorableColor
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    // The colour for views (sRGB with the four fields as red, green, blue and opacity).
    QColor color() const;

    bool operator==(const StorableColor &) const = default;
};

void to_json(nlohmann::json &json, const StorableColor &color);
// Throws SettingsDecodingError.
void from_json(const nlohmann::json &json, StorableColor &color);
