#pragma once

#include "RawRepresentable.h"

// How a suggestion is presented, stored as an integer under "SuggestionPresentationMode".
enum class PresentationMode { nearbyTextCursor = 0, floatingWidget = 1 };

template<>
struct RawRepresentation<PresentationMode>
    : IntegerEnumRepresentation<PresentationMode,
                                PresentationMode::nearbyTextCursor,
                                PresentationMode::floatingWidget>
{
};
