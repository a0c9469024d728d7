#pragma once

#include <QColor>
#include <QStringView>

// An sRGB colour whose components are kept as computed: the short hexadecimal form can make a
// component larger than 1, which the product passes on.
struct Color
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // "#333333", "80FF0000", "fff": AARRGGBB for 8 characters, RRGGBB for 6, otherwise the short
    // form RGB, each digit times 17. Characters other than letters and digits are trimmed from
    // both ends first; a text that does not start with a hexadecimal digit reads as 0. Never fails.
    static Color hex(QStringView text);

    // Components beyond 0..1 are kept (an extended-range colour).
    QColor qColor() const;

    bool operator==(const Color &other) const = default;
};

// The page background under the dark colour scheme, "#333333"; made once.
const Color &darkBackgroundColor();
