#pragma once

#include <QString>
#include <QVariantList>

#include <limits>

// One call of a protocol's method: its name, its arguments in the protocol's types and how long
// to wait for the reply.
struct XPCMessage
{
    // The bus's own default (25 s).
    static constexpr int defaultTimeout = -1;
    // The bus never gives up waiting.
    static constexpr int noTimeout = std::numeric_limits<int>::max();

    QString method;
    QVariantList arguments;
    int timeoutMs = defaultTimeout;
};
