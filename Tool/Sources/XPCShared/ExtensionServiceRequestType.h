#pragma once

#include "JsonBody.h"
#include "XPCRequestHandlerHitError.h"

#include <Utils/DetachedTask.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>

// A typed request of the extension service's open call "sendWithEndpoint": the request itself
// travels as JSON under the type's endpoint name, and the reply as the JSON of its ResponseBody.
template<typename R>
concept ExtensionServiceRequestType = requires(const R &request, const nlohmann::json &json) {
    typename R::ResponseBody;
    { R::endpoint } -> std::convertible_to<QString>;
    { nlohmann::json(request) };
    { json.get<R>() };
    { json.get<typename R::ResponseBody>() };
    { nlohmann::json(std::declval<typename R::ResponseBody>()) };
};

// The reply function of one incoming request: data or none, and an error or none.
using ExtensionServiceReply = std::function<void(std::optional<QByteArray> data, std::exception_ptr error)>;

// The serving side's matching of one incoming request against the request type R. When the
// endpoint is not R's it returns and leaves the reply alone. When it is, the body is decoded and
// handed to the handler in a task of its own, whose answer (or error) goes to the reply; a body
// that does not decode is answered with its error at once. Either way it then throws
// XPCRequestHandlerHitError, which tells the caller to look no further.
template<ExtensionServiceRequestType R>
void handle(const QString &endpoint, const QByteArray &requestBody, ExtensionServiceReply reply,
            std::function<QCoro::Task<typename R::ResponseBody>(R)> handler)
{
    if (endpoint != R::endpoint)
        return;
    std::optional<R> request;
    try {
        request = JsonBody::decode<R>(requestBody);
    } catch (...) {
        reply(std::nullopt, std::current_exception());
        throw XPCRequestHandlerHitError();
    }
    startDetached([](R request, ExtensionServiceReply reply, std::function<QCoro::Task<typename R::ResponseBody>(R)> handler) -> QCoro::Task<void> {
        std::optional<QByteArray> answer;
        std::exception_ptr failure;
        try {
            const typename R::ResponseBody response = co_await handler(std::move(request));
            answer = QByteArray::fromStdString(nlohmann::json(response).dump());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            reply(std::nullopt, failure);
        else
            reply(std::move(answer), nullptr);
    }(std::move(*request), std::move(reply), std::move(handler)));
    throw XPCRequestHandlerHitError();
}
