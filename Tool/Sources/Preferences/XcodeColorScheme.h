/*
 * Gives the colour scheme assumed for the editor fixed integer values, system 0, light 1 and dark
 * 2, and registers them for conversion.
 */
#pragma once

#include "RawRepresentable.h"

// The colour scheme assumed for the editor.
enum class XcodeColorScheme { system = 0, light = 1, dark = 2 };

template<>
struct RawRepresentation<XcodeColorScheme>
    : IntegerEnumRepresentation<XcodeColorScheme,
                                XcodeColorScheme::system,
                                XcodeColorScheme::light,
                                XcodeColorScheme::dark>
{
};
