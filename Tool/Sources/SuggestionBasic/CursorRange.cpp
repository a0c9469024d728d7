/*
 * Compares, prints and converts a span between two positions, leaving all ordering to Position's
 * own operators.
 */
#include "CursorRange.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

bool CursorRange::contains(const Position &position) const
{
    // Both ends count as inside, so an empty range still contains its one position.
    return start <= position && position <= end;
}

bool CursorRange::contains(const CursorRange &range) const
{
    return start <= range.start && range.end <= end;
}

bool CursorRange::strictlyContains(const CursorRange &range) const
{
    // Sharing either end is enough to fail, so a range does not strictly contain itself.
    return start < range.start && range.end < end;
}

bool CursorRange::containsEitherEnd(const CursorRange &range) const
{
    return contains(range.start) || contains(range.end);
}

QString CursorRange::description() const
{
    return start.readableText() + QStringLiteral(" - ") + end.readableText();
}

size_t qHash(const CursorRange &range, size_t seed) noexcept
{
    return qHashMulti(seed, range.start, range.end);
}

void to_json(nlohmann::json &json, const CursorRange &range)
{
    json = nlohmann::json{{"start", range.start}, {"end", range.end}};
}

void from_json(const nlohmann::json &json, CursorRange &range)
{
    json.at("start").get_to(range.start);
    json.at("end").get_to(range.end);
}
