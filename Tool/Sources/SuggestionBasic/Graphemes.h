#pragma once

#include <QStringView>

// User-perceived characters (extended grapheme clusters), which the editor and the agent count:
// a CR LF pair, a letter with its combining marks and an emoji sequence are one character each.
class Graphemes
{
public:
    Graphemes() = delete;

    static qint64 count(QStringView text);
    // The first `count` characters; the whole text when it has no more, the empty text for a
    // count of 0 or less.
    static QStringView prefix(QStringView text, qint64 count);
    // Whether the text starts with the other text as a whole sequence of characters: "\r\n"
    // does not start with "\r".
    static bool startsWith(QStringView text, QStringView start);
    // Whether every character is white space, judged by its first code point (Unicode's
    // White_Space, line breaks included); true for the empty text.
    static bool isBlank(QStringView text);
};
