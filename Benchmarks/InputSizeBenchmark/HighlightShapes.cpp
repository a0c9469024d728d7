// A code block's highlighting and the update's link check at each input size: cutting many short
// lines, dotting the spaces of one long line, reading many spans of highlight.js's HTML under a
// theme, the whole highlighting of one long C line (and highlight.js's own share of it), and
// following a long link target.

#include "InputSizes.h"

#include <SharedUIComponents/CodeHighlighting.h>
#include <SharedUIComponents/HighlightJs.h>
#include <SharedUIComponents/HighlightTheme.h>
#include <UpdateChecker/BundleLinks.h>

#include <QFontDatabase>
#include <QTemporaryDir>

namespace {

QFont codeFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// Highlighted-looking code of at least `size` units: lines of a few tokens, each token a run of its
// own colour, every line indented by four spaces.
AttributedString manyShortLines(qsizetype size)
{
    const QFont font = codeFont();
    const QColor colors[] = {Qt::blue, Qt::black, Qt::darkGreen};
    const QString tokens[] = {QStringLiteral("    int"), QStringLiteral(" x = "), QStringLiteral("1;\n")};
    AttributedString code;
    for (int token = 0; code.text().size() < size; ++token)
        code.append(tokens[token % 3], colors[token % 3], font);
    return code;
}

// One C line of at least `size` units, a statement after another: many runs and many runs of spaces.
QString longCLine(qsizetype size)
{
    const QString statement = QStringLiteral("int  value = compute(\"text\", 42);   ");
    return statement.repeated(size / statement.size() + 1);
}

// highlight.js's HTML of at least `size` units: a span for every token.
QString manySpans(qsizetype size)
{
    const QString line = QStringLiteral("<span class=\"hljs-keyword\">int</span> x = <span class=\"hljs-number\">1</span>;\n");
    return line.repeated(size / line.size() + 1);
}

void BM_CodeLinesManyShortLines(benchmark::State &state)
{
    const AttributedString code = manyShortLines(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeHighlighting::convertToCodeLines(code, Qt::gray, true, false));
}
BENCHMARK(BM_CodeLinesManyShortLines)->Apply(inputSizes);

void BM_SpaceRunsOneLongLine(benchmark::State &state)
{
    const AttributedString line = CodeHighlighting::highlightedCodeBlock(longCLine(state.range(0)), QStringLiteral("c"),
                                                                         QString(), true, codeFont());
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeHighlighting::convertToCodeLines(line, Qt::gray, false, true));
}
BENCHMARK(BM_SpaceRunsOneLongLine)->Apply(inputSizes);

void BM_ThemeManySpans(benchmark::State &state)
{
    const QString html = manySpans(state.range(0));
    const HighlightTheme theme = HighlightTheme::named(QStringLiteral("light")).value();
    const QFont font = codeFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.attributed(html, font));
}
BENCHMARK(BM_ThemeManySpans)->Apply(inputSizes);

void BM_HighlightedOneLongCLine(benchmark::State &state)
{
    const QString code = longCLine(state.range(0));
    const QFont font = codeFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeHighlighting::highlighted(code, QStringLiteral("c"), QString(), true, true, font, true));
}
BENCHMARK(BM_HighlightedOneLongCLine)->Apply(inputSizes);

// highlight.js alone on the same line: its share of the whole highlighting.
void BM_HighlightJsOneLongCLine(benchmark::State &state)
{
    const QString code = longCLine(state.range(0));
    HighlightJs *engine = HighlightJs::forThisThread();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->highlightHtml(code, QStringLiteral("c")));
}
BENCHMARK(BM_HighlightJsOneLongCLine)->Apply(inputSizes);

// A target going down through folders that are not there and all the way back up.
void BM_LinkLeadsInsideLongTarget(benchmark::State &state)
{
    const QTemporaryDir folder;
    const qsizetype depth = state.range(0) / 5;
    const QString target = QStringLiteral("a/").repeated(depth) + QStringLiteral("../").repeated(depth) + u'x';
    for (auto _ : state)
        benchmark::DoNotOptimize(BundleLinks::leadsInside(folder.path(), target));
}
BENCHMARK(BM_LinkLeadsInsideLongTarget)->Apply(inputSizes);

} // namespace
