#pragma once

#include "SessionEvent.h"

#include <QString>

#include <nlohmann/json.hpp>

// A request of the agent to the client, as the server connection relays it: one of the Language
// Server Protocol's ten standard server requests, or any other method as the custom kind. The
// params stay the JSON value the agent sent (null when it sent none).
struct ServerRequest
{
    enum class Kind {
        workspaceConfiguration,
        workspaceFolders,
        applyEdit,
        registerCapability,
        unregisterCapability,
        codeLensRefresh,
        semanticTokensRefresh,
        showMessageRequest,
        showDocument,
        workDoneProgressCreate,
        custom,
    };
    static constexpr int kindCount = int(Kind::custom) + 1;

    // The kind of a method text; every text outside the table is the custom kind.
    static Kind kindOf(const QString &method);
    // The protocol's method text of a kind; "custom" for the custom kind.
    static QString methodValue(Kind kind);
    // Whether a request of the kind is refused without params.
    static bool requiresParams(Kind kind);

    Kind kind;
    QString method;
    nlohmann::json params;
    // Answers the agent: the result (JSON null for a kind without one) or an error object.
    ReplyFunction reply;
};
