#pragma once

#include <QFont>

#include <nlohmann/json_fwd.hpp>

// A font setting. JSON: {"nsFont": Base64 of the font's Qt text form (QFont::toString), UTF-8}.
struct StorableFont
{
    QFont nsFont;

    bool operator==(const StorableFont &other) const { return nsFont == other.nsFont; }
};

void to_json(nlohmann::json &json, const StorableFont &font);
// Throws SettingsDecodingError; "Failed to decode NSFont" when the text is no font. A font whose
// family is not installed comes back as fontOrMonospaced gives it.
void from_json(const nlohmann::json &json, StorableFont &font);

// The system's fixed-pitch font at the size, regular weight. Needs the GUI application.
QFont monospacedSystemFont(double pointSize);
// The installed font family of that name at the size; without one, monospacedSystemFont.
QFont fontOrMonospaced(const QString &name, double pointSize);
