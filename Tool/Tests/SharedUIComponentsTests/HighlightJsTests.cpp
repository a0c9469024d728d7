#include <SharedUIComponents/HighlightJs.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

struct HighlightCase
{
    QString language;
    QString code;
    std::optional<QString> html;
};

std::optional<QString> recordedHtml(const QJsonValue &html)
{
    return html.isString() ? std::optional<QString>(html.toString()) : std::nullopt;
}

// Language names, aliases in any letter case, grammars whose patterns this engine cannot compile,
// grammars that highlight parts of the code in other languages (one of them in a language it
// detects among all), aliases two grammars claim, and names no grammar has, each with the HTML
// highlight.js gave for it with every grammar registered up front (null: the call threw), when the
// cases ran in this order on a new thread and when they ran in the reverse order. The two differ
// for grammars that reach a pattern the engine cannot compile: the first call throws, later ones
// find that grammar half compiled.
QList<HighlightCase> recordedCases(bool reversed)
{
    QFile file(QStringLiteral(HIGHLIGHT_CASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<HighlightCase> cases;
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = entry.toObject();
        cases.append({object.value(QStringLiteral("language")).toString(), object.value(QStringLiteral("code")).toString(),
                      recordedHtml(object.value(reversed ? QStringLiteral("htmlInReverse") : QStringLiteral("html")))});
    }
    if (reversed)
        std::reverse(cases.begin(), cases.end());
    return cases;
}

// Each thread has an engine of its own, so a new thread starts with nothing loaded.
QList<std::optional<QString>> highlightedOnANewThread(const QList<HighlightCase> &cases)
{
    QList<std::optional<QString>> results;
    std::thread([&] {
        HighlightJs *engine = HighlightJs::forThisThread();
        for (const HighlightCase &example : cases)
            results.append(engine ? engine->highlightHtml(example.code, example.language) : std::nullopt);
    }).join();
    return results;
}

} // namespace

class HighlightJsRecorded : public ::testing::TestWithParam<bool>
{
};

// A thread that starts with nothing loaded gives the HTML of an engine that had every grammar
// loaded up front.
TEST_P(HighlightJsRecorded, givesTheHtmlOfAnEngineWithEveryGrammarLoadedUpFront)
{
    const QList<HighlightCase> cases = recordedCases(GetParam());
    ASSERT_GT(cases.size(), 50);
    const QList<std::optional<QString>> results = highlightedOnANewThread(cases);
    ASSERT_EQ(results.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(results[i], cases[i].html) << cases[i].language.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Orders, HighlightJsRecorded, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "reversed" : "asRecorded"; });
