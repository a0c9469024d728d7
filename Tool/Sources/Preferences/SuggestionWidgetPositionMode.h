/*
 * Stores the widget position as the integer 0 or 1; another number, such as 2, matches no listed
 * case and reads as nothing.
 */
#pragma once

#include "RawRepresentable.h"

// Where the suggestion widget sits.
enum class SuggestionWidgetPositionMode { fixedToBottom = 0, alignToTextCursor = 1 };

template<>
struct RawRepresentation<SuggestionWidgetPositionMode>
    : IntegerEnumRepresentation<SuggestionWidgetPositionMode,
                                SuggestionWidgetPositionMode::fixedToBottom,
                                SuggestionWidgetPositionMode::alignToTextCursor>
{
};
