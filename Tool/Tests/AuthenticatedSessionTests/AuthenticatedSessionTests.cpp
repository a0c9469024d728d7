/*
 * Checks the JSON form of AuthenticatedSession: which fields are written, that a written session
 * reads back equal, and which texts are refused. Writing goes through JsonUtils::objectToJson, and
 * reading through the local read() helper, which gives no session for a text that does not fit.
 */
#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Utils/JsonUtils.h>

#include <gtest/gtest.h>

namespace {

// Captures standard output while parsing, so anything printed about a refused text stays out of
// the test's output. Only one such capture can be active at a time, so callers must not hold one
// of their own.
std::optional<AuthenticatedSession> read(const QString &text)
{
    testing::internal::CaptureStdout();
    std::optional<AuthenticatedSession> session = JsonUtils::jsonToObject<AuthenticatedSession>(text);
    testing::internal::GetCapturedStdout();
    return session;
}

} // namespace

TEST(AuthenticatedSession, WritesOnlyPresentFields)
{
    AuthenticatedSession session;
    session.setNickname(QStringLiteral("alice"));
    session.setAccessToken(QStringLiteral("at"));
    // Compared as parsed JSON, so the order of the keys does not matter.
    EXPECT_EQ(nlohmann::json(session), nlohmann::json::parse(R"({"nickname":"alice","accessToken":"at"})"));
    EXPECT_EQ(JsonUtils::objectToJson(AuthenticatedSession()), "{}");
}

TEST(AuthenticatedSession, ReadsBackWhatItWrote)
{
    const AuthenticatedSession full(QStringLiteral("u1"), QStringLiteral("爱丽丝"), QStringLiteral("alice"),
                                    QStringLiteral("at"), QStringLiteral("rt"), QStringLiteral("e1"),
                                    QStringLiteral("acme"), QStringLiteral("acme.example"));
    // Mixes absent fields with present but empty ones: an optional holding QString() is not the
    // same as std::nullopt.
    const AuthenticatedSession sparse(std::nullopt, QString(), std::nullopt, QStringLiteral("at"), std::nullopt,
                                      std::nullopt, QString(), std::nullopt);
    for (const AuthenticatedSession &session : {full, sparse}) {
        const std::optional<QString> text = JsonUtils::objectToJson(session);
        ASSERT_TRUE(text);
        const std::optional<AuthenticatedSession> back = read(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, session);
    }
    // Empty texts stay empty texts, not absent.
    const std::optional<AuthenticatedSession> back = read(*JsonUtils::objectToJson(sparse));
    ASSERT_TRUE(back && back->nickname());
    EXPECT_TRUE(back->nickname()->isEmpty());
}

TEST(AuthenticatedSession, ReadingTable)
{
    struct Case
    {
        QString json;
        bool reads;
    };
    // A null field counts as absent and unknown keys are ignored whatever they hold. A known field
    // that is not text refuses the whole document, as does a top level that is not an object.
    const Case cases[] = {
        {R"({"domain":null})", true},
        {R"({})", true},
        {R"({"nickname":"a","unknown":{"deep":[1,2]},"other":5})", true},
        {R"({"userId":5})", false},
        {R"({"accessToken":["a"]})", false},
        {R"({"domain":{"a":"b"}})", false},
        {R"({"refreshToken":true})", false},
        {R"(["userId"])", false},
        {R"("text")", false},
    };
    for (const Case &c : cases) {
        const std::optional<AuthenticatedSession> session = read(c.json);
        EXPECT_EQ(session.has_value(), c.reads) << c.json.toStdString();
    }
    EXPECT_EQ(*read(R"({"domain":null})"), AuthenticatedSession());
    const std::optional<AuthenticatedSession> withUnknown = read(R"({"nickname":"a","unknown":{"deep":[1,2]}})");
    ASSERT_TRUE(withUnknown);
    EXPECT_EQ(withUnknown->nickname(), QStringLiteral("a"));
}
