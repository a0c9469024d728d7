/*
 * Checks how the agent's JSON records are read and written through nlohmann::json, without
 * starting an agent. One helper turns reading into a yes or no, so a single table can cover many
 * record types; the other reads a record, writes it and compares JSON with JSON. The remaining
 * tests pin down single rules: a misspelled key, an equality that leaves out one field, and the
 * exact keys of an outgoing request.
 */
#include <LspService/AcceptCompletionRequest.h>
#include <LspService/AuthResponse.h>
#include <LspService/AuthTokenResponse.h>
#include <LspService/CheckUpdateOuterResponse.h>
#include <LspService/CheckUpdateResponse.h>
#include <LspService/CompletionsResponse.h>
#include <LspService/DeviceCodeResponse.h>
#include <LspService/LogoutResponse.h>
#include <LspService/NewVersionResponse.h>
#include <LspService/OpenUrlResponse.h>
#include <LspService/PkceOauthResponse.h>
#include <LspService/SetRuntimeEndpointResponse.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

using nlohmann::json;

namespace {

// Catches the base class of the library's parse, type and missing-key errors; other exceptions
// fail the test. Text that is not JSON gives false too, so a case meant to be unreadable must
// still be valid JSON to say anything about the record.
template<typename Record>
bool reads(const char *text)
{
    try {
        json::parse(text).get<Record>();
        return true;
    } catch (const json::exception &) {
        return false;
    }
}

// Reading a record either gives it whole or fails; writing it and reading it back gives the
// same JSON.
template<typename Record>
void expectRoundTrip(const char *text)
{
    // Comparing parsed values ignores spacing and key order, but an absent key that is written
    // back as null makes the two differ.
    const json read = json::parse(text);
    EXPECT_EQ(json(read.get<Record>()), read) << text;
}

} // namespace

TEST(AgentRecords, ReadRequiredAndOptionalKeysByTheirRules)
{
    // Required keys must be present with the right type: for the logout result, null and 1 are
    // refused. Optional ones may be missing or null, but a wrong type still fails, as with
    // endpoint 3. Unknown keys are ignored. Times must be integers: 1.5 is refused, and so is
    // 99999999999999999999, which exceeds 64 bits and is therefore parsed as a floating-point
    // number.
    const struct
    {
        // Instances of reads for different records share one signature, so they fit in one column.
        std::function<bool(const char *)> read;
        const char *text;
        bool readable;
    } cases[] = {
        {reads<LogoutResponse>, R"({"result":true})", true},
        {reads<LogoutResponse>, R"({})", false},
        {reads<LogoutResponse>, R"({"result":null})", false},
        {reads<LogoutResponse>, R"({"result":1})", false},
        {reads<CheckUpdateResponse>, R"({})", false},
        {reads<CheckUpdateResponse>, R"({"result":false,"version":"2","distUrl":"u"})", true},
        {reads<AuthResponse>, R"({})", false},
        {reads<AuthResponse>, R"({"authenticated":"true"})", false},
        {reads<AuthResponse>, R"({"authenticated":true,"extra":[1]})", true},
        {reads<SetRuntimeEndpointResponse>, R"({})", true},
        {reads<SetRuntimeEndpointResponse>, R"({"endpoint":null})", true},
        {reads<SetRuntimeEndpointResponse>, R"({"endpoint":3})", false},
        {reads<SetRuntimeEndpointResponse>, R"("https://e.example")", false},
        {reads<PkceOauthResponse>, R"({"username":"u","token":"t"})", false},
        {reads<AuthTokenResponse>, R"({"accessToken":"a","username":"u"})", true},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1700000000000,"intervalMs":5000})", true},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1.5,"intervalMs":5000})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1,"intervalMs":99999999999999999999})", false},
        {reads<NewVersionResponse>, R"({"version":"2.0.0"})", false},
        {reads<NewVersionResponse>, R"({"version":"2.0.0","distUrl":null})", false},
        {reads<OpenUrlResponse>, R"({"url":"https://o.example"})", true},
        {reads<OpenUrlResponse>, R"({})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":[]})", true},
        {reads<CompletionsResponse>, R"({"completions":[]})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p"})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":[{"insertText":"x","id":"1"}]})", false},
        {reads<CompletionsResponse>,
         R"({"prompt":"p","completions":[{"insertText":"x","id":"1","modelId":null,"range":{"start":{"line":0,"character":1},"end":{"line":0,"character":2}}}]})",
         true},
    };
    for (const auto &[read, text, readable] : cases)
        EXPECT_EQ(read(text), readable) << text;
}

TEST(AgentRecords, WriteTheKeysTheyRead)
{
    expectRoundTrip<PkceOauthResponse>(R"({"username":"u","token":"t","refreshToken":"r"})");
    expectRoundTrip<CheckUpdateOuterResponse>(R"({"result":true,"version":"2.0.0","distUrl":"https://d.example"})");
    expectRoundTrip<DeviceCodeResponse>(R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1700000000123,"intervalMs":5000})");
    expectRoundTrip<AuthTokenResponse>(R"({"accessToken":"a","username":"u"})");
    // An unset optional is left out on writing, not written as null.
    expectRoundTrip<SetRuntimeEndpointResponse>(R"({})");
    expectRoundTrip<NewVersionResponse>(R"({"version":"2.0.0","distUrl":"https://d.example"})");
    expectRoundTrip<OpenUrlResponse>(R"({"url":"https://o.example"})");
    // Sets all the optional keys, and four different numbers in the range, so that mixed-up lines
    // or characters would show.
    expectRoundTrip<CompletionsResponse>(
        R"({"prompt":"p","trace":"t","launguageId":"swift","completions":[{"insertText":"x","modelId":"m","id":"1","range":{"start":{"line":1,"character":2},"end":{"line":3,"character":4}}}]})");
}

// The misspelling is part of the format: correcting the key in the record would lose the value the
// agent sends.
TEST(AgentRecords, CompletionsKeepTheirMisspelledLanguageKey)
{
    const CompletionsResponse misspelled = json::parse(R"({"prompt":"p","launguageId":"swift","completions":[]})").get<CompletionsResponse>();
    EXPECT_EQ(misspelled.launguageId, "swift");
    EXPECT_FALSE(misspelled.trace);
    EXPECT_TRUE(misspelled.completions.empty());

    const CompletionsResponse spelled = json::parse(R"({"prompt":"p","languageId":"swift","completions":[]})").get<CompletionsResponse>();
    EXPECT_FALSE(spelled.launguageId);
    // The correctly spelled key was ignored as unknown, so it is missing from the output as well.
    EXPECT_EQ(json(spelled), json::parse(R"({"prompt":"p","completions":[]})"));
}

// The first comparison differs in the model only and must hold. The others change the id, the text
// and the range one at a time, so each of these is shown to count.
TEST(AgentRecords, CompletionsDifferingOnlyInTheirModelAreEqual)
{
    const CursorRange range(Position{1, 0}, Position{1, 5});
    EXPECT_EQ(CompletionsResponse::Completion("1", "text", "model-a", range), CompletionsResponse::Completion("1", "text", std::nullopt, range));
    EXPECT_NE(CompletionsResponse::Completion("1", "text", "m", range), CompletionsResponse::Completion("2", "text", "m", range));
    EXPECT_NE(CompletionsResponse::Completion("1", "text", "m", range), CompletionsResponse::Completion("1", "other", "m", range));
    EXPECT_NE(CompletionsResponse::Completion("1", "text", "m", range), CompletionsResponse::Completion("1", "text", "m", CursorRange(Position{1, 0})));
}

// The uri goes out as given: its space is not percent-encoded.
TEST(AgentRecords, AcceptedCompletionGoesOutWithItsFiveKeys)
{
    const AcceptCompletionRequest request{"c-1", "let x = 1", "file:///tmp/a b.swift", Position{2, 4}, Position{2, 4}};
    EXPECT_EQ(json(request), json::parse(R"({"completionId":"c-1","snippet":"let x = 1","uri":"file:///tmp/a b.swift",
                                              "position":{"line":2,"character":4},"insertPosition":{"line":2,"character":4}})"));
    // Here the two positions differ, 0:0 and 1:1, whereas above they are equal and an exchange of
    // them would go unnoticed.
    expectRoundTrip<AcceptCompletionRequest>(R"({"completionId":"c","snippet":"s","uri":"u","position":{"line":0,"character":0},"insertPosition":{"line":1,"character":1}})");
}
