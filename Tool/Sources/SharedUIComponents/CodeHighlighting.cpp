/*
 * Produces highlighted code and cuts it into lines for display. highlightedCodeBlock picks a theme
 * and a language name, runs the highlighter and applies the theme to its HTML; each step that
 * fails ends in the same one-colour fallback, so callers get an AttributedString either way.
 * convertToCodeLines then works on that result: it finds the shared indentation over all lines,
 * cuts the text by ranges, drops the indentation and finally draws the dots. highlighted runs the
 * two in that order.
 */
#include "CodeHighlighting.h"

#include "GraphemeText.h"
#include "HighlightJs.h"
#include "HighlightTheme.h"

#include <SuggestionBasic/TextLines.h>

#include <QRegularExpression>

namespace {

// Output consisting of exactly this word is treated as a failed highlight, not as code to show.
const QString highlighterFailure = QStringLiteral("undefined");
const QString initialTheme = QStringLiteral("pojoaque");

AttributedString plainFallback(const QString &code, bool brightMode, const QFont &font)
{
    return AttributedString(code, CodeHighlighting::schemeColor(brightMode), font);
}

bool isBlank(const QString &line)
{
    // The Unicode option makes \s match white space beyond ASCII as well. An empty line matches
    // too.
    static const QRegularExpression blankLine(QStringLiteral("^\\s*\\n?$"), QRegularExpression::UseUnicodePropertiesOption);
    return blankLine.match(line).hasMatch();
}

// Only U+0020 counts, so a tab at the start fails the test for any positive count.
bool startsWithSpaces(QStringView text, int count)
{
    if (text.size() < count)
        return false;
    for (int i = 0; i < count; ++i)
        if (text[i] != u' ')
            return false;
    return true;
}

// Blank lines accept any candidate, so an empty line between indented ones doesn't bring the
// shared indentation down to zero.
bool acceptsIndentation(const QString &line, int candidate)
{
    return line.isEmpty() || isBlank(line) || (GraphemeText::count(line) > candidate && startsWithSpaces(line, candidate));
}

// Tries 40, 36 and so on down to 4, and the first width that all lines accept wins. Lines indented
// by 6 and 8 therefore give 4, and lines indented by 2 give 0. Text made only of blank lines gives
// 40, since nothing rejects the first candidate.
int commonIndentation(const QStringList &lines)
{
    for (int candidate = CodeHighlighting::largestIndentationTried; candidate > 0; candidate -= CodeHighlighting::indentationStep)
        if (std::all_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return acceptsIndentation(line, candidate); }))
            return candidate;
    return 0;
}

} // namespace

QString CodeHighlighting::highlightThemeName(bool brightMode, const QString &scenario)
{
    const QString base = brightMode ? QStringLiteral("light") : QStringLiteral("dark");
    return scenario.isEmpty() ? base : scenario + u'-' + base;
}

QString CodeHighlighting::highlightLanguageName(const QString &language)
{
    const QString lower = language.toLower();
    if (lower.startsWith(QStringLiteral("objective")) && lower.endsWith(u'c'))
        return QStringLiteral("objectivec");
    return language;
}

QColor CodeHighlighting::schemeColor(bool brightMode, double opacity)
{
    QColor color = brightMode ? QColor(Qt::black) : QColor(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

AttributedString CodeHighlighting::highlightedCodeBlock(const QString &code, const QString &language,
                                                        const QString &scenario, bool brightMode, const QFont &font)
{
    HighlightJs *highlighter = HighlightJs::forThisThread();
    if (!highlighter)
        return plainFallback(code, brightMode, font);
    // A name without a stylesheet leaves the highlighter's initial theme in force.
    std::optional<HighlightTheme> theme = HighlightTheme::named(highlightThemeName(brightMode, scenario));
    // A second lookup is needed for scenarios without a theme of their own; if that one fails too,
    // the plain text is used.
    if (!theme)
        theme = HighlightTheme::named(initialTheme);
    if (!theme)
        return plainFallback(code, brightMode, font);
    const std::optional<QString> html = highlighter->highlightHtml(code, highlightLanguageName(language));
    if (!html || *html == highlighterFailure)
        return plainFallback(code, brightMode, font);
    std::optional<AttributedString> highlighted = theme->attributed(*html, font);
    // The views rely on the highlighted text being the code itself.
    if (!highlighted || highlighted->text() != code)
        return plainFallback(code, brightMode, font);
    return *highlighted;
}

CodeHighlighting::Lines CodeHighlighting::convertToCodeLines(const AttributedString &formattedCode,
                                                             const QColor &middleDotColor, bool droppingLeadingSpaces,
                                                             bool replaceSpacesWithMiddleDots)
{
    const QString &text = formattedCode.text();
    const QStringList lines = TextLines::splitLines(text, false, true);
    // One ending length serves the whole text. With two units, the lines "a" and "bc" get the
    // ranges {0, 1} and {3, 2}.
    const qsizetype lineEndingLength = TextLines::lineEnding(text).size();
    Lines result;
    result.commonLeadingSpaceCount = droppingLeadingSpaces ? commonIndentation(lines) : 0;
    const int count = result.commonLeadingSpaceCount;

    QList<AttributedString::Range> lineRanges;
    lineRanges.reserve(lines.size());
    qsizetype position = 0;
    for (const QString &line : lines) {
        lineRanges.append({position, line.size()});
        position += line.size() + lineEndingLength;
    }
    // The ranges were built front to back, which is the order parts needs for its single walk.
    result.code = formattedCode.parts(lineRanges);
    for (AttributedString &cut : result.code) {
        if (count >= 1) {
            // Blank lines may be shorter than the indentation the others share. With a count of 4,
            // a line of six spaces keeps two, while a line of two spaces becomes empty.
            if (startsWithSpaces(cut.text(), count))
                cut.removeFirst(count);
            else if (cut.text().isEmpty() || isBlank(cut.text()))
                cut = AttributedString();
        }
        // Must follow the removal of the indentation: startsWithSpaces looks for real spaces and
        // would not recognise the dots.
        if (replaceSpacesWithMiddleDots)
            cut.replace(u' ', middleDot, middleDotColor);
    }
    return result;
}

CodeHighlighting::Lines CodeHighlighting::highlighted(const QString &code, const QString &language,
                                                      const QString &scenario, bool brightMode,
                                                      bool droppingLeadingSpaces, const QFont &font,
                                                      bool replaceSpacesWithMiddleDots)
{
    const AttributedString formatted = highlightedCodeBlock(code, language, scenario, brightMode, font);
    return convertToCodeLines(formatted, schemeColor(brightMode, 0.1), droppingLeadingSpaces, replaceSpacesWithMiddleDots);
}
