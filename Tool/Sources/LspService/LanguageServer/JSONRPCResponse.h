#pragma once

#include "JSONCodingError.h"
#include "JSONId.h"
#include "JSONRPCCoding.h"
#include "JSONRPCMessage.h"
#include "JSONRPCProtocolError.h"
#include "JSONRPCResponseError.h"

#include <Utils/JsonSupport.h>

#include <QByteArray>

#include <type_traits>
#include <variant>

// A response decoded with its result as the record the caller expects, or the error object.
template<typename Result>
struct JSONRPCResponse
{
    JSONId id;
    std::variant<Result, JSONRPCResponseError> content;

    // "jsonrpc" must be "2.0" (else JSONRPCProtocolError::unsupportedVersion) and "id" present.
    // Without "error" the "result" is the record; with "error" and no "result" the error object.
    // With both, a null "error" gives the record, a null "result" the error object, and two
    // non-null members JSONRPCProtocolError::malformedMessage. A missing or mistyped member (a
    // null "result" for a record included) fails with JSONCodingError(decoding).
    static JSONRPCResponse decode(const QByteArray &data) { return decode(JSONRPCCoding::parse(data), data); }

    // The same, from the message already parsed from data; the result is moved out of it.
    static JSONRPCResponse decode(nlohmann::json message, QByteArrayView data)
    {
        try {
            JSONRPCMessage::requireVersion(message);
            JSONId id = message.at("id").get<JSONId>();

            const auto error = message.find("error");
            const auto result = message.find("result");
            const bool errorPrevails = error != message.end()
                                       && (result == message.end() || (!error->is_null() && result->is_null()));
            if (error != message.end() && result != message.end() && !error->is_null() && !result->is_null())
                throw JSONRPCProtocolError::malformedMessage();
            if (errorPrevails)
                return {std::move(id), error->template get<JSONRPCResponseError>()};
            nlohmann::json &resultValue = message.at("result");
            if constexpr (std::is_same_v<Result, nlohmann::json>)
                return {std::move(id), std::move(resultValue)};
            else
                return {std::move(id), resultValue.template get<Result>()};
        } catch (const nlohmann::json::exception &failure) {
            throw JSONCodingError::from(JSONCodingError::Kind::decoding, failure, data);
        }
    }
};
