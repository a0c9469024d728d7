#pragma once

#include "JsonSupport.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The reply envelope of the code-hosting service. Every member may be missing; a missing or null
// key reads as absent, a key of the wrong type fails the whole read, and absent members are left
// out when writing.
template<typename T>
struct JsonResponse
{
    std::optional<std::int64_t> code;
    std::optional<QString> msg;
    std::optional<QString> requestId;
    std::optional<T> data;
};

template<typename T>
void to_json(nlohmann::json &json, const JsonResponse<T> &response)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "code", response.code);
    JsonFields::writeOptional(json, "msg", response.msg);
    JsonFields::writeOptional(json, "requestId", response.requestId);
    JsonFields::writeOptional(json, "data", response.data);
}

template<typename T>
void from_json(const nlohmann::json &json, JsonResponse<T> &response)
{
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "type must be object, but is " + std::string(json.type_name()), &json);
    // nlohmann converts any number to an integer; "code" must be a whole number that fits.
    if (const auto code = json.find("code"); code != json.end() && !code->is_null()) {
        const bool fits = code->is_number_integer()
            && !(code->is_number_unsigned() && code->template get<std::uint64_t>() > std::uint64_t(INT64_MAX));
        if (!fits)
            throw nlohmann::json::type_error::create(302, "\"code\" must be a 64-bit integer", nullptr);
    }
    JsonFields::readOptional(json, "code", response.code);
    JsonFields::readOptional(json, "msg", response.msg);
    JsonFields::readOptional(json, "requestId", response.requestId);
    JsonFields::readOptional(json, "data", response.data);
}
