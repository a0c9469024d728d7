#pragma once

#include <LspService/LanguageServer/OxJSONRPCSession.h>

#include <QStringList>
#include <QtGlobal>

// What tests see and set inside a session that its peer cannot: the requests still waiting for
// their outcome, and where the id counter stands. Like the session's own members, these hold to
// its thread.
struct OxJSONRPCSessionTestAccess
{
    // The keys of the requests that wait for their outcome.
    static QStringList waitingRequestKeys(const OxJSONRPCSession &session)
    {
        session.affinity_.check();
        return session.responders_.keys();
    }

    // The next request takes the id (a test starts near the end of the range).
    static void setNextRequestId(OxJSONRPCSession &session, qint64 id)
    {
        session.affinity_.check();
        session.nextId_ = id;
    }
};
