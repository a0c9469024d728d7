/*
 * Pins how a CodeLanguage is made from a file URL, a raw string or JSON, and how it is compared
 * and listed. Each value has a kind (built in, plain text or other) and a raw value. Equality
 * looks at the raw value alone, so tests that care which kind was chosen compare kind() as well.
 */
#include <SuggestionBasic/CodeLanguage.h>

#include <Support/QtPrinters.h>

#include <QSet>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(CodeLanguage, FromFileName)
{
    struct Case
    {
        const char *fileName;
        CodeLanguage::Kind kind;
        QString rawValue;
    };
    // The text after the last dot decides: a.tar.pl6 is looked up as pl6 and gives perl6. Without
    // a dot, or with nothing after it, the result is plain text; an unknown extension is kept as
    // spelled, under the kind other.
    const Case cases[] = {
        {"main.swift", CodeLanguage::Kind::builtIn, "swift"},
        {"View.h", CodeLanguage::Kind::builtIn, "objective-c"},
        {"View.mm", CodeLanguage::Kind::builtIn, "objective-cpp"},
        {"index.ts", CodeLanguage::Kind::builtIn, "typescript"},
        {"page.inc", CodeLanguage::Kind::builtIn, "html"},
        {"Dockerfile.dockerfile", CodeLanguage::Kind::builtIn, "dockerfile"},
        {"a.tar.pl6", CodeLanguage::Kind::builtIn, "perl6"},
        {"Makefile", CodeLanguage::Kind::plaintext, "plaintext"},
        {"notes.txt", CodeLanguage::Kind::plaintext, "plaintext"},
        {"trailing.", CodeLanguage::Kind::plaintext, "plaintext"},
        // Extensions are compared with case distinct.
        {"NOTES.TXT", CodeLanguage::Kind::other, "TXT"},
        {"Main.SWIFT", CodeLanguage::Kind::other, "SWIFT"},
        {"Theme.tmtheme", CodeLanguage::Kind::other, "tmtheme"},
        {"Theme.tmTheme", CodeLanguage::Kind::builtIn, "xml"},
        // Table entries with a dot never match: the extension holds none.
        {"app.dll.config", CodeLanguage::Kind::other, "config"},
        {"view.cljs.hl", CodeLanguage::Kind::other, "hl"},
        {"build.xml.dist", CodeLanguage::Kind::other, "dist"},
        // An extension that is an identifier text gives that identifier.
        {"script.python", CodeLanguage::Kind::builtIn, "python"},
        {"data.weird", CodeLanguage::Kind::other, "weird"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        // The same file name is tried in a URL made from a local path with a space in it, and
        // below in one parsed from URL text.
        const CodeLanguage fromPath = CodeLanguage::fromFileUrl(QUrl::fromLocalFile(QStringLiteral("/work/project dir/") + c.fileName));
        EXPECT_EQ(fromPath.kind(), c.kind);
        EXPECT_EQ(fromPath.rawValue(), c.rawValue);
        const CodeLanguage fromUrl = CodeLanguage::fromFileUrl(QUrl(QStringLiteral("file:///tmp/") + c.fileName));
        EXPECT_EQ(fromUrl.kind(), c.kind);
        EXPECT_EQ(fromUrl.rawValue(), c.rawValue);
    }
    EXPECT_EQ(CodeLanguage::fromFileUrl(QUrl::fromLocalFile("/src/x.swift")).identifier(), LanguageIdentifier::swift);
}

TEST(CodeLanguage, RawValues)
{
    EXPECT_EQ(CodeLanguage::fromRawValue("cpp"), CodeLanguage::builtIn(LanguageIdentifier::cpp));
    EXPECT_EQ(CodeLanguage::fromRawValue("gitcommit").kind(), CodeLanguage::Kind::builtIn);
    // An empty string and txt are read as plain text, but the word plaintext is not: it becomes
    // other, although the raw value of plain text is that same word.
    EXPECT_EQ(CodeLanguage::fromRawValue("txt").kind(), CodeLanguage::Kind::plaintext);
    EXPECT_EQ(CodeLanguage::fromRawValue("").kind(), CodeLanguage::Kind::plaintext);
    EXPECT_EQ(CodeLanguage::fromRawValue("plaintext").kind(), CodeLanguage::Kind::other);
    EXPECT_EQ(CodeLanguage::builtIn(LanguageIdentifier::objectiveCpp).rawValue(), "objective-cpp");
}

TEST(CodeLanguage, EqualityAndHashingGoByRawValue)
{
    EXPECT_EQ(CodeLanguage::other("swift"), CodeLanguage::builtIn(LanguageIdentifier::swift));
    EXPECT_EQ(CodeLanguage::other("plaintext"), CodeLanguage::plaintext());
    EXPECT_NE(CodeLanguage::other("Swift"), CodeLanguage::builtIn(LanguageIdentifier::swift));
    // Two of the three entries share the raw value swift and collapse into one, which needs the
    // hash to ignore the kind just as equality does.
    const QSet<CodeLanguage> set{CodeLanguage::other("swift"), CodeLanguage::builtIn(LanguageIdentifier::swift), CodeLanguage::plaintext()};
    EXPECT_EQ(set.size(), 2);
}

TEST(CodeLanguage, JsonIsTheRawValue)
{
    EXPECT_EQ(nlohmann::json("cpp").get<CodeLanguage>(), CodeLanguage::builtIn(LanguageIdentifier::cpp));
    EXPECT_EQ(nlohmann::json(CodeLanguage::fromRawValue("cpp")), "cpp");

    // Reading the name back gives a value of another kind that still equals plain text and writes
    // the same JSON, so a round trip keeps equality but not the kind.
    const CodeLanguage plaintextName = nlohmann::json("plaintext").get<CodeLanguage>();
    EXPECT_EQ(plaintextName.kind(), CodeLanguage::Kind::other);
    EXPECT_EQ(plaintextName, CodeLanguage::plaintext());
    EXPECT_EQ(nlohmann::json(plaintextName), "plaintext");

    EXPECT_EQ(nlohmann::json("").get<CodeLanguage>().kind(), CodeLanguage::Kind::plaintext);
    EXPECT_EQ(nlohmann::json("brainfuck").get<CodeLanguage>(), CodeLanguage::other("brainfuck"));
    // A number is refused with an exception and not turned into a language of kind other.
    EXPECT_THROW(nlohmann::json(5).get<CodeLanguage>(), nlohmann::json::type_error);
}

TEST(CodeLanguage, AllCasesAreTheTableThenPlainText)
{
    const QList<CodeLanguage> all = CodeLanguage::allCases();
    // 57 table entries at indexes 0 to 56, then plain text at 57.
    ASSERT_EQ(all.size(), 58);
    EXPECT_EQ(all.first().rawValue(), "abap");
    EXPECT_EQ(all[15].rawValue(), "gitcommit");
    EXPECT_EQ(all[56].rawValue(), "yaml");
    EXPECT_EQ(all.last().kind(), CodeLanguage::Kind::plaintext);
    QSet<QString> texts;
    for (const CodeLanguage &language : all)
        texts.insert(language.rawValue());
    // A repeated raw value would merge in the set and make it smaller than the list.
    EXPECT_EQ(texts.size(), 58);
}
