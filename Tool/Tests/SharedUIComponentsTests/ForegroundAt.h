#pragma once

#include <SharedUIComponents/AttributedString.h>

#include <QColor>

#include <optional>

// The colour at a position of the text; nothing past the end or where the run has none.
inline std::optional<QColor> foregroundAt(const AttributedString &text, qsizetype position)
{
    for (const AttributedString::Run &run : text.runs())
        if (position >= run.start && position < run.start + run.length)
            return run.foreground;
    return std::nullopt;
}
