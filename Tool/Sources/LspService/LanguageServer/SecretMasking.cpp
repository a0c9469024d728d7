#include "SecretMasking.h"

#include <array>
#include <string_view>

namespace {

bool isCredentialName(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> names{"token", "accessToken", "refreshToken", "deviceCode"};
    for (const std::string_view candidate : names) {
        if (candidate == name)
            return true;
    }
    return false;
}

void maskInPlace(nlohmann::json &value)
{
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (isCredentialName(member.key()))
                member.value() = SecretMasking::mask;
            else
                maskInPlace(member.value());
        }
    } else if (value.is_array()) {
        for (nlohmann::json &element : value)
            maskInPlace(element);
    }
}

} // namespace

bool SecretMasking::containsCredential(const nlohmann::json &value)
{
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (isCredentialName(member.key()) || containsCredential(member.value()))
                return true;
        }
    } else if (value.is_array()) {
        for (const nlohmann::json &element : value) {
            if (containsCredential(element))
                return true;
        }
    }
    return false;
}

const char *const SecretMasking::mask = "******";

nlohmann::json SecretMasking::masked(const nlohmann::json &value)
{
    nlohmann::json copy = value;
    maskInPlace(copy);
    return copy;
}

QString SecretMasking::render(const nlohmann::json &value)
{
    const auto dump = [](const nlohmann::json &shown) {
        return QString::fromStdString(shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };
    return containsCredential(value) ? dump(masked(value)) : dump(value);
}
