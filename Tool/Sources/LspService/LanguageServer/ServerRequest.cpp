/*
 * Classifies the agent's requests by method and tells which kinds need params. The lookups share
 * one table indexed by the kind's number, so its order must follow the enumeration.
 */
#include "ServerRequest.h"

#include <array>

namespace {

struct KindEntry
{
    const char *method;
    bool requiresParams;
};

// In the order of ServerRequest::Kind.
constexpr std::array<KindEntry, ServerRequest::kindCount> kindTable{{
    {"workspace/configuration", true},
    {"workspace/workspaceFolders", false},
    {"workspace/applyEdit", true},
    {"client/registerCapability", true},
    {"client/unregisterCapability", true},
    {"workspace/codeLens/refresh", false},
    {"workspace/semanticTokens/refresh", false},
    {"window/showMessageRequest", true},
    {"window/showDocument", true},
    {"window/workDoneProgress/create", true},
    {"custom", true},
}};

} // namespace

ServerRequest::Kind ServerRequest::kindOf(const QString &method)
{
    // The loop stops before the last entry, the fallback "custom", which is returned below for a
    // method that matches none of the others. A match gives its index as the kind, so
    // "workspace/applyEdit" yields Kind(2).
    for (size_t i = 0; i + 1 < kindTable.size(); ++i) {
        if (method == QLatin1String(kindTable[i].method))
            return Kind(i);
    }
    return Kind::custom;
}

QString ServerRequest::methodValue(Kind kind)
{
    return QString::fromLatin1(kindTable.at(size_t(kind)).method);
}

bool ServerRequest::requiresParams(Kind kind)
{
    return kindTable.at(size_t(kind)).requiresParams;
}
