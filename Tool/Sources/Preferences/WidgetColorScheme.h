/*
 * Gives the suggestion widget's colour choice fixed integer values, system 0, light 1 and dark 2,
 * and registers them for raw-value conversion.
 */
#pragma once

#include "RawRepresentable.h"

// How the suggestion widget is coloured.
enum class WidgetColorScheme { system = 0, light = 1, dark = 2 };

template<>
struct RawRepresentation<WidgetColorScheme>
    : IntegerEnumRepresentation<WidgetColorScheme,
                                WidgetColorScheme::system,
                                WidgetColorScheme::light,
                                WidgetColorScheme::dark>
{
};
