#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One of the Language Server Protocol's standard notifications from the agent, with its params
// as the agent sent them.
struct ServerNotification
{
    enum class Kind {
        logMessage,
        showMessage,
        publishDiagnostics,
        telemetryEvent,
        cancelRequest,
        progress,
        logTrace,
    };
    static constexpr int kindCount = int(Kind::logTrace) + 1;

    // The kind of a method text; none for a text outside the seven.
    static std::optional<Kind> kindOf(const QString &method);
    static QString methodOf(Kind kind);

    // Checks that the params have the protocol's shape for the kind (for "telemetry/event" any
    // value, null included) and makes the notification. Throws JSONCodingError (decoding) when
    // they are missing or do not fit.
    static ServerNotification decode(Kind kind, nlohmann::json params);

    Kind kind;
    nlohmann::json params;
};
