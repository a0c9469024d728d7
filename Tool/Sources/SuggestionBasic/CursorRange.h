#pragma once

#include "Position.h"

// A range between two positions. Nothing keeps the start before the end; each operation says
// what a reversed range gives.
struct CursorRange
{
    Position start;
    Position end;

    CursorRange() = default;
    CursorRange(Position start, Position end) : start(start), end(end) {}
    // The empty range at the cursor.
    explicit CursorRange(Position cursorPosition) : start(cursorPosition), end(cursorPosition) {}

    static CursorRange outOfScope() { return {Position::outOfScope(), Position::outOfScope()}; }

    // Ends included.
    bool contains(const Position &position) const;
    bool contains(const CursorRange &range) const;
    bool strictlyContains(const CursorRange &range) const;
    // True when either end of the other range lies within this one (ends included); a range that
    // encloses this one gives false.
    bool containsEitherEnd(const CursorRange &range) const;

    bool isOneLine() const { return start.line == end.line; }
    // Not clamped: a range whose end line lies before its start line gives zero or less.
    qint64 lineCount() const { return end.line - start.line + 1; }

    // "[1, 0] - [3, 5]" for the range from (0, 0) to (2, 5).
    QString description() const;

    friend bool operator==(const CursorRange &, const CursorRange &) = default;
};

size_t qHash(const CursorRange &range, size_t seed = 0) noexcept;

void to_json(nlohmann::json &json, const CursorRange &range);
void from_json(const nlohmann::json &json, CursorRange &range);
