/*
 * Checks which names count as credentials. A name is compared as a whole, in any letter case,
 * either joined or with an underscore between its words, so each row pairs a spelling with the
 * expected answer.
 */
#include <Utils/CredentialNames.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

struct NameCase
{
    const char *name;
    bool credential;
};

void PrintTo(const NameCase &row, std::ostream *out)
{
    *out << '"' << row.name << (row.credential ? "\" (a credential)" : "\" (not one)");
}

class CredentialName : public testing::TestWithParam<NameCase>
{
};

TEST_P(CredentialName, MatchesInAnyLetterCaseInCamelAndSnakeCase)
{
    EXPECT_EQ(CredentialNames::contains(GetParam().name), GetParam().credential);
}

// The false rows mark the limits: "tokens" and "tokenType" only contain a credential name, and
// "access__token" or "a_ccess_token" have underscores where no single word break belongs.
const NameCase names[] = {
    {"token", true},           {"Token", true},          {"TOKEN", true},
    {"accessToken", true},     {"AccessToken", true},    {"accesstoken", true},     {"access_token", true},
    {"ACCESS_TOKEN", true},    {"refreshToken", true},   {"refresh_token", true},   {"Refresh_Token", true},
    {"REFRESHTOKEN", true},    {"deviceCode", true},     {"device_code", true},     {"DEVICE_CODE", true},
    {"state", true},           {"State", true},          {"STATE", true},
    {"", false},               {"tokens", false},        {"tokenType", false},      {"token_type", false},
    {"_token", false},         {"token_", false},        {"access__token", false},  {"a_ccess_token", false},
    {"access-token", false},   {"accessTokenExpiry", false}, {"userCode", false},   {"user_code", false},
    {"states", false},         {"authUrl", false},       {"domain", false},
};

INSTANTIATE_TEST_SUITE_P(Names, CredentialName, testing::ValuesIn(names), [](const testing::TestParamInfo<NameCase> &info) {
    // The index keeps test names unique once other characters become underscores: "access_token"
    // and "access-token" turn into 6_access_token and 26_access_token. It also gives the empty
    // name a usable one, 18_.
    std::string name = std::to_string(info.index) + '_' + info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
