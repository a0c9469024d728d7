/*
 * Pins down the JSON form of the records exchanged with the agent, both the params sent and the
 * answers received. Tables pair a JSON text with whether a record type accepts it, and a few
 * helpers turn each pair into a check by parsing the text, converting it and, for some, writing it
 * back. The tests cover which members are required, what counts as an integer, how absent members
 * are written and which members take part in equality. They share no state, so their order does
 * not matter.
 */
#include <LspService/AcceptCompletionRequest.h>
#include <LspService/AuthRequest.h>
#include <LspService/AuthResponse.h>
#include <LspService/AuthTokenRequest.h>
#include <LspService/AuthTokenResponse.h>
#include <LspService/CheckUpdateOuterResponse.h>
#include <LspService/CheckUpdateRequest.h>
#include <LspService/CheckUpdateResponse.h>
#include <LspService/CompletionRequest.h>
#include <LspService/CompletionsResponse.h>
#include <LspService/DeviceCodeRequest.h>
#include <LspService/DeviceCodeResponse.h>
#include <LspService/InitializeRequest.h>
#include <LspService/LogoutRequest.h>
#include <LspService/LogoutResponse.h>
#include <LspService/NewVersionResponse.h>
#include <LspService/OpenUrlResponse.h>
#include <LspService/PkceOauthRequest.h>
#include <LspService/PkceOauthResponse.h>
#include <LspService/ProxyConfiguration.h>
#include <LspService/SetRuntimeEndpointRequest.h>
#include <LspService/SetRuntimeEndpointResponse.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

using nlohmann::json;

namespace {

// Every instantiation has the same signature, which lets one table hold readers for different
// record types. Text that is not valid JSON also gives false, because parse errors derive from
// json::exception too, so a row expected to fail for its content must still be well-formed JSON.
template<typename Record>
bool reads(const char *text)
{
    try {
        // The record itself is dropped; what counts is whether the conversion throws.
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
    const json read = json::parse(text);
    // The two sides are compared as JSON values, so the order of keys and the spacing of the text
    // do not matter. The text may hold only keys the record knows, since an unknown key is dropped
    // on writing and the sides would differ.
    EXPECT_EQ(json(read.get<Record>()), read) << text;
}

// The record is written as exactly this JSON, and this JSON reads as the record.
template<typename Record>
void expectWireForm(const Record &record, const char *text)
{
    // Checks both directions separately. A wrong key used consistently by the reader and the
    // writer would survive a round trip, but it does not survive comparison with the fixed text.
    EXPECT_EQ(json(record), json::parse(text)) << text;
    EXPECT_TRUE(json::parse(text).get<Record>() == record) << text;
}

// Holds every required member and leaves out extOptions, the optional one. Its values match the
// CompletionRequest built in the test of outgoing params, so both have to be changed together.
constexpr const char *minimalCompletionRequest = R"({"uri":"file:///a b.swift","eol":1,"indentSize":4,"insertSpaces":true,"position":{"line":2,"character":3}})";

// The minimal completion request with one member replaced (null included) or, for an absent
// value, removed.
std::string completionRequestWith(const char *key, const char *value)
{
    // The value is JSON text and not a plain string: "null" sets the member to null, while nullptr
    // removes the key. A key that is not there yet, such as extOptions, is added.
    json request = json::parse(minimalCompletionRequest);
    if (value)
        request[key] = json::parse(value);
    else
        request.erase(key);
    // Writing the number out again may change its spelling but not its kind: 2E1 becomes 20.0,
    // which is still parsed as a floating-point number, so the integer rules are still put to the
    // test.
    return request.dump();
}

} // namespace

TEST(AgentRecords, ReadRequiredAndOptionalKeysByTheirRules)
{
    // An unknown member such as "extra" is ignored. SetRuntimeEndpointResponse reads from an empty
    // object because its endpoint is optional, yet a bare string fails, since the record has to be
    // an object. An expiresAt of 1.5 fails for its fraction, and an intervalMs of
    // 99999999999999999999 fails because it does not fit 64 bits.
    const struct
    {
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
    // The text is printed on a mismatch because it is what tells one row from another.
    for (const auto &[read, text, readable] : cases)
        EXPECT_EQ(read(text), readable) << text;
}

// A required member missing or null fails the whole read, as does a value of the wrong type; an
// integer is a whole number that fits 64 signed bits; an optional member may be missing or null.
TEST(AgentRecords, ReadByTheStrictRules)
{
    // The rows around 2^63 mark the ends of the integer range. 9223372036854775807 fits and
    // 9223372036854775808 is one too many, though the parser itself accepts it as an unsigned
    // number. As floating-point numbers, -9223372036854775808.0 is exactly the smallest value and
    // reads, while 9223372036854775808.0 has to fail. The largest 64-bit integer has no exact
    // double and rounds up to 2^63, so a range check on doubles must exclude that bound.
    const struct
    {
        // LogoutRequest has no members to read, so null and even an array are accepted for it. The
        // other records in this table need an object with their required members.
        std::function<bool(const char *)> read;
        // Owns its text, unlike the table above, because completionRequestWith returns a temporary
        // string that a plain pointer would outlive.
        std::string text;
        bool readable;
    } cases[] = {
        // answers
        {reads<PkceOauthResponse>, R"({"username":"u","token":"t","refreshToken":"r"})", true},
        {reads<PkceOauthResponse>, R"({"username":"u","token":null,"refreshToken":"r"})", false},
        {reads<LogoutResponse>, R"([])", false},
        {reads<CheckUpdateResponse>, R"({"result":"true"})", false},
        {reads<CheckUpdateOuterResponse>, R"({"result":true,"version":"2"})", false},
        {reads<AuthTokenResponse>, R"({"accessToken":"a"})", false},
        {reads<AuthTokenResponse>, R"({"accessToken":null,"username":"u"})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1e20,"intervalMs":5000})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":"1","intervalMs":5000})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":true,"intervalMs":5000})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":-9223372036854775808,"intervalMs":9223372036854775807})", true},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1,"intervalMs":9223372036854775808})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":5.0,"intervalMs":1e3})", true},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":-0.0,"intervalMs":-9223372036854775808.0})", true},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1,"intervalMs":9223372036854775808.0})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":-1e19,"intervalMs":5000})", false},
        {reads<DeviceCodeResponse>, R"({"deviceCode":"d","userCode":"u","expiresAt":1,"intervalMs":2})", false},
        {reads<OpenUrlResponse>, R"({"url":null})", false},
        {reads<CompletionsResponse>, R"(null)", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","trace":null,"launguageId":null,"completions":[]})", true},
        {reads<CompletionsResponse>, R"({"prompt":"p","trace":1,"completions":[]})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":null})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":{}})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":[{"insertText":"x","id":null,"range":{"start":{"line":0,"character":1},"end":{"line":0,"character":2}}}]})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":[{"insertText":"x","id":"1","range":{"end":{"line":0,"character":2}}}]})", false},
        {reads<CompletionsResponse>, R"({"prompt":"p","completions":[{"insertText":"x","id":"1","range":{"start":{"line":0,"character":1.5},"end":{"line":0,"character":2}}}]})", false},
        // params
        {reads<PkceOauthRequest>, R"({"user":"u","nickname":"n","token":"t","refreshToken":"r"})", true},
        {reads<PkceOauthRequest>, R"({"user":"u","nickname":null,"token":"t","refreshToken":"r"})", false},
        {reads<PkceOauthRequest>, R"({"user":"u","nickname":"n","token":"t"})", false},
        {reads<LogoutRequest>, R"({})", true},
        {reads<LogoutRequest>, R"(null)", true},
        {reads<LogoutRequest>, R"([1,"any value"])", true},
        {reads<CheckUpdateRequest>, R"({"rejectOnError":true})", true},
        {reads<CheckUpdateRequest>, R"({"rejectOnError":1})", false},
        {reads<CheckUpdateRequest>, R"({})", false},
        {reads<CompletionRequest>, minimalCompletionRequest, true},
        {reads<CompletionRequest>, completionRequestWith("extOptions", "null"), true},
        {reads<CompletionRequest>, completionRequestWith("extOptions", "{}"), true},
        {reads<CompletionRequest>, completionRequestWith("extOptions", "5"), false},
        {reads<CompletionRequest>, completionRequestWith("extOptions", R"({"forceCompletionSingleline":null,"disabledLanguages":null,"spanId":null})"), true},
        {reads<CompletionRequest>, completionRequestWith("extOptions", R"({"forceCompletionSingleline":"yes"})"), false},
        {reads<CompletionRequest>, completionRequestWith("extOptions", R"({"disabledLanguages":{"swift":1}})"), false},
        {reads<CompletionRequest>, completionRequestWith("extOptions", R"({"disabledLanguages":[["swift",true]]})"), false},
        {reads<CompletionRequest>, completionRequestWith("extOptions", R"({"spanId":3})"), false},
        {reads<CompletionRequest>, completionRequestWith("uri", nullptr), false},
        {reads<CompletionRequest>, completionRequestWith("uri", "null"), false},
        {reads<CompletionRequest>, completionRequestWith("eol", "1.5"), false},
        {reads<CompletionRequest>, completionRequestWith("eol", "1e20"), false},
        {reads<CompletionRequest>, completionRequestWith("eol", "1.0e0"), true},
        {reads<CompletionRequest>, completionRequestWith("position", R"({"line":2E1,"character":0.5})"), false},
        {reads<CompletionRequest>, completionRequestWith("position", R"({"line":2E1,"character":-0.0})"), true},
        {reads<CompletionRequest>, completionRequestWith("indentSize", "null"), false},
        {reads<CompletionRequest>, completionRequestWith("insertSpaces", "1"), false},
        {reads<CompletionRequest>, completionRequestWith("position", nullptr), false},
        {reads<CompletionRequest>, completionRequestWith("position", R"({"line":null,"character":0})"), false},
        {reads<AuthRequest>, R"({})", true},
        {reads<AuthRequest>, R"({"user":null,"domain":"d","unknown":[1]})", true},
        {reads<AuthRequest>, R"({"user":1})", false},
        {reads<AuthRequest>, R"("u")", false},
        {reads<DeviceCodeRequest>, R"({"force":false})", true},
        {reads<DeviceCodeRequest>, R"({"force":null})", false},
        {reads<AuthTokenRequest>, R"({"deviceCode":"d","userCode":"u","expiresAt":1700000000000,"intervalMs":5000})", true},
        {reads<AuthTokenRequest>, R"({"deviceCode":"d","userCode":"u","expiresAt":1.5,"intervalMs":5000})", false},
        {reads<AuthTokenRequest>, R"({"deviceCode":"d","expiresAt":1,"intervalMs":5000})", false},
        {reads<SetRuntimeEndpointRequest>, R"({"endpoint":"https://e.example"})", true},
        {reads<SetRuntimeEndpointRequest>, R"({})", false},
        {reads<SetRuntimeEndpointRequest>, R"({"endpoint":null})", false},
        {reads<AcceptCompletionRequest>, R"({"completionId":"c","snippet":"s","uri":"u","position":{"line":0,"character":0}})", false},
        {reads<InitializeRequest>, R"({"workspaceFolders":[],"pluginVersion":"1.0.0"})", true},
        {reads<InitializeRequest>, R"({"workspaceFolders":null,"pluginVersion":"1.0.0"})", false},
        {reads<InitializeRequest>, R"({"workspaceFolders":[{"uri":"file:///w"}],"pluginVersion":"1.0.0"})", false},
        {reads<InitializeRequest>, R"({"workspaceFolders":[]})", false},
        {reads<ProxyConfiguration>, R"({"mode":"system","systemProxyURL":"s","customProxyURL":"c"})", true},
        {reads<ProxyConfiguration>, R"({"mode":"system","systemProxyURL":"s"})", false},
    };
    // The disabledLanguages rows matter because the map has QString keys. For keys that are not
    // made from std::string, nlohmann's own map conversion uses an array of pairs, whereas the
    // record must take an object such as {"swift":true} and refuse [["swift",true]].
    for (const auto &[read, text, readable] : cases)
        EXPECT_EQ(read(text.c_str()), readable) << text;
}

// A number with an integral value reads as that integer however it is written.
TEST(AgentRecords, ReadAnIntegralNumberAsItsInteger)
{
    // The parser stores a number written with a point or an exponent as a double, so 1e3 arrives
    // as 1000.0. A plain conversion to an integer would cut off a fraction without an error, which
    // is why the records need a check of their own. These rows show that the check still lets
    // integral doubles through with their exact value.
    const struct
    {
        const char *written;
        qint64 read;
    } cases[] = {
        {"5.0", 5},
        {"1e3", 1000},
        {"-0.0", 0},
        {"-2.5e1", -25},
        {"-9223372036854775808.0", std::numeric_limits<qint64>::min()},
    };
    for (const auto &[written, read] : cases) {
        // The number is pasted into the text unquoted and as spelled. Building the JSON from a C++
        // value would lose the spelling under test. For "-2.5e1" the text ends in
        // "expiresAt":-2.5e1} and the member has to read as -25.
        const std::string text = std::string(R"({"deviceCode":"d","userCode":"u","verificationUri":"v","intervalMs":1,"expiresAt":)") + written + "}";
        EXPECT_EQ(json::parse(text).get<DeviceCodeResponse>().expiresAt, read) << written;
    }
}

// Absent optional members have no key; every key is the member's name.
TEST(AgentRecords, ParamsGoOutWithExactlyTheirPresentMembers)
{
    // The records are filled by position, so the order of their members matters here. Each member
    // gets a different value, which makes two swapped keys show up.
    expectWireForm(PkceOauthRequest{"u", "n", "t", "r"}, R"({"user":"u","nickname":"n","token":"t","refreshToken":"r"})");
    expectWireForm(LogoutRequest{}, R"({})");
    expectWireForm(CheckUpdateRequest{true}, R"({"rejectOnError":true})");
    expectWireForm(DeviceCodeRequest{false}, R"({"force":false})");
    expectWireForm(AuthTokenRequest{"d", "u", 1700000000123, 5000}, R"({"deviceCode":"d","userCode":"u","expiresAt":1700000000123,"intervalMs":5000})");
    expectWireForm(SetRuntimeEndpointRequest{"https://e.example"}, R"({"endpoint":"https://e.example"})");
    // An empty string is a value and keeps its key; only an absent optional is left out.
    expectWireForm(ProxyConfiguration{"custom", "", "http://p.example:8080"}, R"({"mode":"custom","systemProxyURL":"","customProxyURL":"http://p.example:8080"})");
    // The outer braces are the list of folders, the inner ones a single folder with its uri and
    // name.
    expectWireForm(InitializeRequest{{{"file:///w", "w"}}, "1.2.3"}, R"({"workspaceFolders":[{"uri":"file:///w","name":"w"}],"pluginVersion":"1.2.3"})");

    expectWireForm(AuthRequest{}, R"({})");
    // Two of the optional members are set, so exactly two keys may appear. The record after it
    // fills all seven, which checks the name of each key.
    AuthRequest signedIn;
    signedIn.user = "u";
    signedIn.token = "t";
    expectWireForm(signedIn, R"({"user":"u","token":"t"})");
    expectWireForm(AuthRequest{"u", "t", "n", "un", "e", "r", "d"},
                   R"({"user":"u","token":"t","nickname":"n","username":"un","enterpriseId":"e","refreshToken":"r","domain":"d"})");

    // The last argument leaves extOptions absent, which has to give the minimal text without that
    // key.
    CompletionRequest completion{"file:///a b.swift", 1, 4, true, Position{2, 3}, std::nullopt};
    expectWireForm(completion, minimalCompletionRequest);
    // Options that are present but empty differ from absent ones: they go out as an empty object.
    completion.extOptions = CompletionExtOptions{};
    // The temporary string lives until the end of the whole statement, so the pointer stays valid
    // during the call.
    expectWireForm(completion, completionRequestWith("extOptions", "{}").c_str());
    // A flag set to false is still present and has to be written. A writer that tested the value
    // instead of its presence would drop it.
    completion.extOptions->forceCompletionSingleline = false;
    expectWireForm(completion, completionRequestWith("extOptions", R"({"forceCompletionSingleline":false})").c_str());
    // Replaces the options as a whole, so forceCompletionSingleline is absent again and its key
    // must disappear. The map goes out as an object keyed by language.
    completion.extOptions = CompletionExtOptions{std::nullopt, std::map<QString, bool>{{"plaintext", true}}, "span-1"};
    expectWireForm(completion, completionRequestWith("extOptions", R"({"disabledLanguages":{"plaintext":true},"spanId":"span-1"})").c_str());
}

TEST(AgentRecords, WriteTheKeysTheyRead)
{
    // These texts give every member of the record, or leave an optional one out entirely. An
    // optional member given as null would not do, since {} and {"endpoint":null} are different
    // JSON values.
    expectRoundTrip<PkceOauthResponse>(R"({"username":"u","token":"t","refreshToken":"r"})");
    expectRoundTrip<CheckUpdateOuterResponse>(R"({"result":true,"version":"2.0.0","distUrl":"https://d.example"})");
    expectRoundTrip<DeviceCodeResponse>(R"({"deviceCode":"d","userCode":"u","verificationUri":"v","expiresAt":1700000000123,"intervalMs":5000})");
    expectRoundTrip<AuthTokenResponse>(R"({"accessToken":"a","username":"u"})");
    expectRoundTrip<SetRuntimeEndpointResponse>(R"({})");
    expectRoundTrip<NewVersionResponse>(R"({"version":"2.0.0","distUrl":"https://d.example"})");
    expectRoundTrip<OpenUrlResponse>(R"({"url":"https://o.example"})");
    // Every optional member is present here, down to the modelId of the completion. The four
    // numbers of the range differ, so a line taken for a character, or a start for an end, would
    // be noticed if only the reader or the writer mixed them up.
    expectRoundTrip<CompletionsResponse>(
        R"({"prompt":"p","trace":"t","launguageId":"swift","completions":[{"insertText":"x","modelId":"m","id":"1","range":{"start":{"line":1,"character":2},"end":{"line":3,"character":4}}}]})");
}

TEST(AgentRecords, CompletionsKeepTheirMisspelledLanguageKey)
{
    // The key on the wire is launguageId, and the member carries the same spelling. Correcting the
    // key on this side alone would leave the language unread without any error, because the member
    // is optional.
    const CompletionsResponse misspelled = json::parse(R"({"prompt":"p","launguageId":"swift","completions":[]})").get<CompletionsResponse>();
    EXPECT_EQ(misspelled.launguageId, "swift");
    EXPECT_FALSE(misspelled.trace);
    EXPECT_TRUE(misspelled.completions.empty());

    // The correctly spelled key counts as unknown: it is ignored on reading, the member stays
    // empty, and nothing of it is left when the record is written again.
    const CompletionsResponse spelled = json::parse(R"({"prompt":"p","languageId":"swift","completions":[]})").get<CompletionsResponse>();
    EXPECT_FALSE(spelled.launguageId);
    EXPECT_EQ(json(spelled), json::parse(R"({"prompt":"p","completions":[]})"));
}

TEST(AgentRecords, CompletionsDifferingOnlyInTheirModelAreEqual)
{
    const CursorRange range(Position{1, 0}, Position{1, 5});
    // The model is left out of the comparison, even when one side has none. The next three checks
    // change the id, the text and the range in turn, so that each of them is seen to count.
    EXPECT_EQ(CompletionsResponse::Completion("1", "text", "model-a", range), CompletionsResponse::Completion("1", "text", std::nullopt, range));
    EXPECT_NE(CompletionsResponse::Completion("1", "text", "m", range), CompletionsResponse::Completion("2", "text", "m", range));
    EXPECT_NE(CompletionsResponse::Completion("1", "text", "m", range), CompletionsResponse::Completion("1", "other", "m", range));
    // A range made from one position is not equal to the range that runs from character 0 to 5 on
    // the same line.
    EXPECT_NE(CompletionsResponse::Completion("1", "text", "m", range), CompletionsResponse::Completion("1", "text", "m", CursorRange(Position{1, 0})));
}

TEST(AgentRecords, AcceptedCompletionGoesOutWithItsFiveKeys)
{
    // The two positions are equal here, so this check cannot tell them apart; the round trip at
    // the end uses different ones. Both keys are required, and the table of strict rules has a
    // text without insertPosition that fails.
    const AcceptCompletionRequest request{"c-1", "let x = 1", "file:///tmp/a b.swift", Position{2, 4}, Position{2, 4}};
    // The raw string runs over two lines; the parser skips the white space between members.
    EXPECT_EQ(json(request), json::parse(R"({"completionId":"c-1","snippet":"let x = 1","uri":"file:///tmp/a b.swift",
                                              "position":{"line":2,"character":4},"insertPosition":{"line":2,"character":4}})"));
    expectRoundTrip<AcceptCompletionRequest>(R"({"completionId":"c","snippet":"s","uri":"u","position":{"line":0,"character":0},"insertPosition":{"line":1,"character":1}})");
}
