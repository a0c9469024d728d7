#include "SecretMasking.h"

#include <QByteArray>

#include <array>

const char *const SecretMasking::mask = "******";

bool SecretMasking::isCredentialName(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> names{"token",         "accesstoken",   "refreshtoken", "devicecode",
                                                           "access_token", "refresh_token", "device_code"};
    for (const std::string_view candidate : names) {
        if (candidate.size() == name.size() && qstrnicmp(candidate.data(), candidate.size(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}
