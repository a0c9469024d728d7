#pragma once

#include <QString>

// What a toast shows of a text: a line or two. A text from elsewhere (a server's whole reply, an
// agent's message) can be as long as its source likes; the toast keeps its start and ends in an
// ellipsis, and the whole text belongs in the log.
class ToastText
{
public:
    ToastText() = delete;

    static constexpr qsizetype maximumLines = 2;
    static constexpr qsizetype maximumCharacters = 120;

    // The text unchanged when it fits; otherwise its first lines and characters, cut between
    // characters (never inside one), without the white space before the cut, then "…".
    static QString shortened(const QString &text);
};
