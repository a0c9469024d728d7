/*
 * Turns hexadecimal colour text into components divided by 255: it trims the ends, reads the
 * leading digits into one number and cuts the channels out by shifts that depend on the trimmed
 * length. The shared dark background is built through the same path.
 */
#include "Color.h"

#include <limits>

namespace {

// The number a 64-bit scanner reads from the start of the text: hexadecimal digits up to the
// first other character, saturating as the scanner does when the digits do not fit.
quint64 leadingHexNumber(QStringView text)
{
    quint64 value = 0;
    for (QChar character : text) {
        const char16_t unit = character.unicode();
        int digit = -1;
        if (unit >= u'0' && unit <= u'9')
            digit = unit - u'0';
        else if (unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else if (unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        if (digit < 0)
            break;
        // Another shift by four bits would push out the top digit: sixteen significant digits fit,
        // a seventeenth saturates.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            return std::numeric_limits<quint64>::max();
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

Color Color::hex(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text[begin].isLetterOrNumber())
        ++begin;
    while (end > begin && !text[end - 1].isLetterOrNumber())
        --end;
    const QStringView trimmed = text.sliced(begin, end - begin);
    const quint64 v = leadingHexNumber(trimmed);

    quint64 a = 255;
    quint64 r = 0;
    quint64 g = 0;
    quint64 b = 0;
    // The length counts trimmed characters, not digits read: "12345G" takes the six-character case
    // with v = 0x12345, giving red 0x01, green 0x23 and blue 0x45.
    switch (trimmed.size()) {
    case 8:
        a = v >> 24;
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    case 6:
        r = v >> 16;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    default:
        // Red has no mask, so "1234" gives 0x12 * 17 = 306, which is stored as 1.2.
        r = (v >> 8) * 17;
        g = ((v >> 4) & 0xF) * 17;
        b = (v & 0xF) * 17;
        break;
    }
    return Color{double(r) / 255, double(g) / 255, double(b) / 255, double(a) / 255};
}

QColor Color::qColor() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

const Color &darkBackgroundColor()
{
    static const Color color = Color::hex(u"#333333");
    return color;
}
