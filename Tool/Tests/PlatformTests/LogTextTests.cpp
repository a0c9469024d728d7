#include <Platform/LogText.h>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

using Platform::LogText;

namespace {

struct TailCase
{
    const char *name;
    QByteArray tail;
};

using TestSupport::PrintTo;

class LogTextTails : public testing::TestWithParam<TailCase>
{
};

// Both forms of a text in parts are the characters that the head and the tail read as UTF-8
// give, as if the caller had joined them: a tail that is not valid UTF-8 reads as Qt reads it.
TEST_P(LogTextTails, ReadsAsTheJoinedTextInBothForms)
{
    const QByteArray owner = "before|" + GetParam().tail + "|after";
    const LogText text(QStringLiteral("head é "), owner, QByteArrayView(owner).sliced(7, GetParam().tail.size()));
    const QString joined = QStringLiteral("head é ") + QString::fromUtf8(GetParam().tail);
    EXPECT_EQ(text.toString(), joined);
    EXPECT_EQ(text.toUtf8(), joined.toUtf8());
    std::string appended = "x";
    text.appendUtf8(appended);
    EXPECT_EQ(QByteArray::fromStdString(appended), "x" + joined.toUtf8());
    EXPECT_EQ(text.endsWith(u'\n'), joined.endsWith(u'\n'));
    // A tail that could not stay bytes became part of the head, which another head replaces.
    const bool kept = GetParam().tail.isValidUtf8() && !GetParam().tail.startsWith("\xEF\xBB\xBF");
    EXPECT_EQ(text.withHead(QStringLiteral("other ")).toString(), QStringLiteral("other ") + (kept ? QString::fromUtf8(GetParam().tail) : QString()));
}

INSTANTIATE_TEST_SUITE_P(Tails, LogTextTails,
                         testing::Values(TailCase{"ascii", R"({"text":"let a = 1\n"})"}, TailCase{"empty", ""},
                                         TailCase{"multi-byte", "\xE6\x97\xA5\xE5\xBF\x97 \xF0\x9F\x98\x80 \xC3\xA9"},
                                         TailCase{"line feed at the end", "last\n"}, TailCase{"lone byte", "a\xFF" "b"},
                                         TailCase{"overlong", "a\xC0\x80" "b"}, TailCase{"surrogate", "a\xED\xA0\x80" "b"},
                                         TailCase{"cut off", "a\xE6\x97"}, TailCase{"byte order mark", "\xEF\xBB\xBF" "a"}),
                         [](const testing::TestParamInfo<TailCase> &info) { return std::to_string(info.index); });

TEST(LogText, SharesAValidTailWithItsOwnerAndCopiesOneFromElsewhere)
{
    const QByteArray owner = R"({"params":{"text":"abc"}})";
    const LogText shared(QStringLiteral("lead "), owner, QByteArrayView(owner).sliced(10, 14));
    EXPECT_EQ(shared.tail().data(), owner.constData() + 10);
    EXPECT_EQ(shared.toString(), QStringLiteral(R"(lead {"text":"abc"})"));

    const QByteArray elsewhere = "xyz";
    const LogText copied(QStringLiteral("lead "), owner, elsewhere);
    EXPECT_NE(copied.tail().data(), elsewhere.constData());
    EXPECT_EQ(copied.toString(), QStringLiteral("lead xyz"));

    const LogText invalid(QStringLiteral("lead "), owner, "\xFF");
    EXPECT_TRUE(invalid.tail().isEmpty());
    EXPECT_EQ(invalid.head(), QStringLiteral("lead \uFFFD"));
}

} // namespace
