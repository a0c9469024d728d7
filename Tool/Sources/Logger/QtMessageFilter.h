#pragma once

#include <QString>

// Qt's own messages (warnings of its plugins and modules) go to standard error, and a
// bus-activated service's standard error goes to the user's journal. Some of them quote an
// address whole, and a sign-in address carries the sign-in state in its query.
class QtMessageFilter
{
public:
    // Installs a message handler that hands every message on to the one it replaces, each
    // address in it without query and fragment. Call before the application object exists.
    static void install();

    // The text with the query and fragment cut from every "<scheme>://..." in it; quotes and
    // brackets around an address stay.
    static QString withoutQueries(const QString &message);

    QtMessageFilter() = delete;
};
