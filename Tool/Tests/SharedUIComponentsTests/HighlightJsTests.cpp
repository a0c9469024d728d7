#include <SharedUIComponents/CodeHighlighting.h>
#include <SharedUIComponents/HighlightJs.h>
#include <SharedUIComponents/JavaScriptCoreLibrary.h>
#include <Support/CapturingLogSink.h>
#include <Support/NamedRow.h>

#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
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

// Language names, aliases in any letter case, grammars with look-behind and Unicode-property
// patterns, grammars that highlight parts of the code in other languages (one of them in a
// language it detects among all), aliases two grammars claim, and names no grammar has, each with
// the HTML highlight.js gives for it under Node with every grammar registered up front (null: the
// call threw). Whatever order the cases run in, each gives that HTML.
QList<HighlightCase> recordedCases(bool reversed)
{
    QFile file(QStringLiteral(HIGHLIGHT_CASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<HighlightCase> cases;
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = entry.toObject();
        cases.append({object.value(QStringLiteral("language")).toString(), object.value(QStringLiteral("code")).toString(),
                      recordedHtml(object.value(QStringLiteral("html")))});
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

// An engine that cannot load highlight.js leaves code plain and says why in one log line, without
// ending the process. JavaScriptCore takes its options from the environment once per process, so
// the death test's own process gets a stack limit too small for highlight.js's core to evaluate;
// its exit status is the number of log lines about highlight.js, which it also prints.
TEST(HighlightJsDeathTest, anEngineThatCannotLoadHighlightJsLeavesCodePlainAndLogsOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("JSC_maxPerThreadStackUsage", "16384");
            const TestSupport::ScopedLogCapture log;
            const QString code = QStringLiteral("let answer = 42\n");
            const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            bool plain = false;
            std::thread([&] {
                plain = CodeHighlighting::highlightedCodeBlock(code, QStringLiteral("swift"), QString(), true, font)
                        == CodeHighlighting::highlightedCodeBlock(code, QStringLiteral("no-such-language"), QString(), true, font);
            }).join();
            const QStringList lines = log->messagesContaining(QStringLiteral("highlight.js"));
            std::cerr << lines.join(u'\n').toStdString() << std::endl;
            std::exit(plain ? int(lines.size()) : 100);
        },
        testing::ExitedWithCode(1), "highlight.js did not load");
}

namespace {

struct MissingEngineCase
{
    const char *name;
    QString fileName;
    // What the reason names.
    std::string reason;
};

using TestSupport::PrintTo;

} // namespace

class HighlightJsWithoutItsLibrary : public ::testing::TestWithParam<MissingEngineCase>
{
};

// A machine without the engine's library still runs the program: the library reports why it did
// not load, in one log line however often an engine is asked for, and no engine is made on it, so
// code blocks take the plain fallback.
TEST_P(HighlightJsWithoutItsLibrary, makesNoEngineAndLogsOnce)
{
    const TestSupport::ScopedLogCapture log;
    const JavaScriptCoreLibrary library(GetParam().fileName);
    EXPECT_EQ(library.api(), nullptr);
    EXPECT_THAT(library.errorString().toStdString(), testing::HasSubstr(GetParam().reason));
    EXPECT_EQ(HighlightJs::loadedOn(library), nullptr);
    EXPECT_EQ(HighlightJs::loadedOn(library), nullptr);
    EXPECT_EQ(log->messagesContaining(library.errorString()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, HighlightJsWithoutItsLibrary,
    ::testing::Values(MissingEngineCase{"noSuchFile", QStringLiteral("libnavello-no-such-engine.so"), "libnavello-no-such-engine.so"},
                      // Qt's own compression library, present wherever Qt is, without the engine's functions.
                      MissingEngineCase{"anotherLibrary", QStringLiteral("libz.so.1"), "JSGlobalContextCreate"}),
    TestSupport::RowName());
