#pragma once

#include "RawRepresentable.h"

// How suggestions are shown, stored as text under "SuggestionPresentationMode". The case whose
// raw value is "auto" is `automatic`: auto is a C++ keyword.
enum class SuggestionPresentationMode { automatic, line };

template<>
struct RawRepresentation<SuggestionPresentationMode>
{
    using RawValue = QString;

    static QString rawValue(const SuggestionPresentationMode &value)
    {
        return value == SuggestionPresentationMode::line ? QStringLiteral("line") : QStringLiteral("auto");
    }
    static std::optional<SuggestionPresentationMode> fromRawValue(const QString &raw)
    {
        if (raw == u"auto")
            return SuggestionPresentationMode::automatic;
        if (raw == u"line")
            return SuggestionPresentationMode::line;
        return std::nullopt;
    }
};
