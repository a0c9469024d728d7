#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <compare>

// A position in a document: zero-based line and column, the column counting UTF-16 code units.
// Ordered by line, then column.
struct Position
{
    qint64 line = 0;
    qint64 character = 0;

    // Stands for no position.
    static constexpr Position outOfScope() { return {-1, -1}; }

    // For people: "[" + one-based line + ", " + column + "]".
    QString readableText() const;

    friend constexpr auto operator<=>(const Position &, const Position &) = default;
};

size_t qHash(const Position &position, size_t seed = 0) noexcept;

void to_json(nlohmann::json &json, const Position &position);
void from_json(const nlohmann::json &json, Position &position);
