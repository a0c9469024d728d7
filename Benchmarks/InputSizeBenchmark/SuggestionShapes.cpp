#include "InputSizes.h"

#include <SuggestionBasic/Modification.h>
#include <SuggestionProvider/FirstLineCompletionHandler.h>

#include <vector>

namespace {

constexpr int suggestionCount = 50;
constexpr qsizetype lineLength = 40;

// Minified code: the whole size on the cursor line, the cursor at its end, where the most text
// lies before it.
void BM_FirstLineHandlerOnOneLongLine(benchmark::State &state)
{
    const qsizetype size = state.range(0);
    const QString statement = QStringLiteral("a=b+c;");
    SuggestionRequest request;
    request.lines = {statement.repeated(size / statement.size()) + QLatin1Char('\n')};
    request.cursorPosition = Position{0, request.lines.front().size() - 1};
    std::vector<CodeSuggestion> suggestions;
    for (int index = 0; index < suggestionCount; ++index) {
        const QString text = QStringLiteral("d=%1;\ne=d;\n").arg(index);
        suggestions.emplace_back(QString::number(index), text, request.cursorPosition, CursorRange(request.cursorPosition));
    }
    FirstLineCompletionHandler handler;
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.handle(request, suggestions));
    state.SetBytesProcessed(state.iterations() * size);
}

// Half the size in lines of a document, the other half inserted into its middle.
void BM_ModificationInsertingLines(benchmark::State &state)
{
    const qsizetype lineCount = state.range(0) / lineLength / 2;
    const QString line = QString(lineLength - 1, QLatin1Char('x')) + QLatin1Char('\n');
    const QStringList document(lineCount, line);
    const QList<Modification> modifications{Modification::inserted(lineCount / 2, QStringList(lineCount, line))};
    for (auto _ : state)
        benchmark::DoNotOptimize(Modification::applying(document, modifications));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_FirstLineHandlerOnOneLongLine)->Apply(inputSizes);
BENCHMARK(BM_ModificationInsertingLines)->Apply(inputSizes);
