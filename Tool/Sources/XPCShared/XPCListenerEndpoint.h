#pragma once

#include <QString>

// Where an anonymous listener is reached: the serving process's unique bus name, which dies with
// its connection to the bus.
struct XPCListenerEndpoint
{
    QString uniqueName;

    friend bool operator==(const XPCListenerEndpoint &, const XPCListenerEndpoint &) = default;
};
