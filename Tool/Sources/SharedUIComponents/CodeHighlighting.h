#pragma once

#include "AttributedString.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

// Source code as highlighted lines for the code views: the whole text highlighted with
// highlight.js under a theme chosen by name (plain text in one colour when that fails), then cut
// into one line per source line, optionally without the indentation all lines share and with runs
// of spaces drawn as faint middle dots.
class CodeHighlighting
{
public:
    CodeHighlighting() = delete;

    struct Lines
    {
        QList<AttributedString> code;
        int commonLeadingSpaceCount = 0;
    };

    static inline constexpr int largestIndentationTried = 40;
    static inline constexpr int indentationStep = 4;
    static inline constexpr QChar middleDot = QChar(0x00B7);

    static AttributedString highlightedCodeBlock(const QString &code, const QString &language, const QString &scenario,
                                                 bool brightMode, const QFont &font);
    static Lines convertToCodeLines(const AttributedString &formattedCode, const QColor &middleDotColor,
                                    bool droppingLeadingSpaces, bool replaceSpacesWithMiddleDots);
    static Lines highlighted(const QString &code, const QString &language, const QString &scenario, bool brightMode,
                             bool droppingLeadingSpaces, const QFont &font, bool replaceSpacesWithMiddleDots);

    // "light" or "dark", after the scenario and "-" when there is one.
    static QString highlightThemeName(bool brightMode, const QString &scenario);
    // "objectivec" for every name that begins with "objective" and ends with "c" in any letter
    // case; any other name unchanged.
    static QString highlightLanguageName(const QString &language);
    // Black in a light appearance, white in a dark one, at the opacity.
    static QColor schemeColor(bool brightMode, double opacity = 1);
};
