#pragma once

#include <QStringView>

// User-perceived characters (extended grapheme clusters), where the product counts characters
// rather than the UTF-16 code units of positions: a CR LF pair, a letter with its combining marks and an emoji sequence are one character each.
class Graphemes
{
public:
    Graphemes() = delete;

    static qint64 count(QStringView text);
    // Whether the text starts with the other text as a whole sequence of characters: "\r\n"
    // does not start with "\r".
    static bool startsWith(QStringView text, QStringView start);
    // Whether the position, in UTF-16 code units, lies between two characters or at an end of
    // the text; false inside a character and outside the text.
    static bool isBoundary(QStringView text, qint64 position);
    // Whether every character is white space, judged by its first code point (Unicode's
    // White_Space, line breaks included); true for the empty text.
    static bool isBlank(QStringView text);
    // The last position from which the text can be measured on its own: the characters before
    // it and those from it on are the same whether the text is segmented whole or in the two
    // parts, and whatever is appended to it. 0 when there is no such position but the start.
    static qsizetype lastRestart(QStringView text);
};
