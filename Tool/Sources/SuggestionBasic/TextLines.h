#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Line endings and line splitting. A line break is one of LF, VT, FF, CR, U+0085, U+2028 and
// U+2029, and a CR LF pair, which counts as one character, so it is one break.
class TextLines
{
public:
    TextLines() = delete;

    // The text's last character when it is a line break (CR LF when it ends with that pair),
    // otherwise, and for an empty text, "\n".
    static QString lineEnding(QStringView text);

    // The text's lines without their breaks. The separators are all line breaks or, with
    // onLineEndingOnly, only the character equal to the text's own lineEnding (so a CR LF pair
    // is no separator when that is "\n"). Empty parts stay unless omittingEmptyLines: an empty
    // text gives one empty line, a text ending with a separator an empty last line.
    static QStringList splitLines(QStringView text, bool omittingEmptyLines, bool onLineEndingOnly);

    // The text split at its own line ending, empty parts kept, each part followed by
    // proposedLineEnding (by default the text's own) unless it already ends with it. The last
    // part gets no ending unless appendLineBreakToLastLine.
    static QStringList breakLines(QStringView text, const std::optional<QString> &proposedLineEnding, bool appendLineBreakToLastLine);
};
