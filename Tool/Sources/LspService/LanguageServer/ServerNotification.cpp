/*
 * Translates between the standard notification methods and their kinds, and checks params before a
 * notification is made from them. Both directions use one table indexed by the kind's number, so a
 * new kind needs its method at the same position. decode() relies on the shape check throwing for
 * params that do not fit, and builds the notification only after it has returned.
 */
#include "ServerNotification.h"

#include "CancelParams.h"
#include "JSONCodingError.h"
#include "LogMessageParams.h"

#include <array>

namespace {

using Kind = ServerNotification::Kind;

// In the order of Kind.
constexpr std::array<const char *, ServerNotification::kindCount> methods{
    "window/logMessage",
    "window/showMessage",
    "textDocument/publishDiagnostics",
    "telemetry/event",
    "$/cancelRequest",
    "$/progress",
    "$/logTrace",
};

// nlohmann's find() gives end() for a value that is not an object, so params sent as an array or a
// scalar fail here with the same error as a missing member.
void requireMember(const nlohmann::json &params, const char *name, bool (nlohmann::json::*hasType)() const noexcept)
{
    const auto member = params.find(name);
    if (member == params.end() || !((*member).*hasType)())
        throw JSONCodingError(JSONCodingError::Kind::decoding,
                              QStringLiteral("the params have no member \"%1\" of the expected type").arg(QLatin1String(name)));
}

void checkShape(Kind kind, const nlohmann::json &params)
{
    using json = nlohmann::json;
    switch (kind) {
    case Kind::logMessage:
    // The decoded value is dropped, as the conversion is run only for the exception it raises on
    // params that do not fit.
    case Kind::showMessage:
        (void)params.get<LogMessageParams>();
        break;
    case Kind::publishDiagnostics:
        requireMember(params, "uri", &json::is_string);
        requireMember(params, "diagnostics", &json::is_array);
        break;
    case Kind::cancelRequest:
        (void)params.get<CancelParams>();
        break;
    case Kind::progress:
        // The token is a number or a text; the value any JSON value.
        if (!params.is_object() || !params.contains("token") || !params.contains("value")
            || !(params["token"].is_string() || params["token"].is_number_integer()))
            throw JSONCodingError(JSONCodingError::Kind::decoding, QStringLiteral("the params have no token and value"));
        break;
    case Kind::logTrace:
        requireMember(params, "message", &json::is_string);
        break;
    case Kind::telemetryEvent:
        break;
    }
}

} // namespace

std::optional<ServerNotification::Kind> ServerNotification::kindOf(const QString &method)
{
    // The position in the table is the kind: "$/progress" is found at index 5, which is
    // Kind::progress.
    for (size_t i = 0; i < methods.size(); ++i) {
        if (method == QLatin1String(methods[i]))
            return Kind(i);
    }
    return std::nullopt;
}

QString ServerNotification::methodOf(Kind kind)
{
    return QString::fromLatin1(methods.at(size_t(kind)));
}

ServerNotification ServerNotification::decode(Kind kind, nlohmann::json params)
{
    if (kind != Kind::telemetryEvent) {
        if (params.is_null())
            throw JSONCodingError(JSONCodingError::Kind::decoding, QStringLiteral("the notification has no params"));
        // Failures of nlohmann's own conversions are rethrown as JSONCodingError, the type that
        // the explicit checks throw themselves.
        try {
            checkShape(kind, params);
        } catch (const nlohmann::json::exception &error) {
            throw JSONCodingError::from(JSONCodingError::Kind::decoding, error);
        }
    }
    return ServerNotification{kind, std::move(params)};
}
