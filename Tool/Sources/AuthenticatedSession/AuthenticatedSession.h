#pragma once

#include <Utils/JsonSupport.h>

#include <QString>

#include <optional>

// One signed-in user: who it is, the enterprise and domain of the sign-in, and its two tokens.
// Holders share one session through std::shared_ptr; a write is seen by every holder. The
// record has no lock and validates nothing.
//
// JSON: an object keyed by the field names. Absent fields are left out when writing; a missing
// key or null reads as absent, a value that is not text fails the whole read, other keys are
// ignored.
//
// accessToken and refreshToken are credentials: never log them or the record's JSON.
class AuthenticatedSession
{
public:
    using Text = std::optional<QString>;

    AuthenticatedSession() = default;
    AuthenticatedSession(Text userId, Text nickname, Text userName, Text accessToken, Text refreshToken,
                         Text enterpriseId, Text enterpriseName, Text domain);

    const Text &userId() const { return userId_; }
    void setUserId(Text value) { userId_ = std::move(value); }
    const Text &nickname() const { return nickname_; }
    void setNickname(Text value) { nickname_ = std::move(value); }
    const Text &userName() const { return userName_; }
    void setUserName(Text value) { userName_ = std::move(value); }
    const Text &accessToken() const { return accessToken_; }
    void setAccessToken(Text value) { accessToken_ = std::move(value); }
    const Text &refreshToken() const { return refreshToken_; }
    void setRefreshToken(Text value) { refreshToken_ = std::move(value); }
    const Text &enterpriseId() const { return enterpriseId_; }
    void setEnterpriseId(Text value) { enterpriseId_ = std::move(value); }
    const Text &enterpriseName() const { return enterpriseName_; }
    void setEnterpriseName(Text value) { enterpriseName_ = std::move(value); }
    const Text &domain() const { return domain_; }
    void setDomain(Text value) { domain_ = std::move(value); }

    bool operator==(const AuthenticatedSession &) const = default;

private:
    Text userId_;
    Text nickname_;
    Text userName_;
    Text accessToken_;
    Text refreshToken_;
    Text enterpriseId_;
    Text enterpriseName_;
    Text domain_;
};

void to_json(nlohmann::json &json, const AuthenticatedSession &session);
void from_json(const nlohmann::json &json, AuthenticatedSession &session);
