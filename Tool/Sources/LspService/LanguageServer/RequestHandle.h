#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <memory>

class OxJSONRPCSession;

// A request as its sender keeps it: the id the session gave it when it registered it, and the
// means to cancel exactly that request on exactly that session (ids start at 1 again in every
// session, so an id alone could name another agent's request). Holds the session weakly.
class RequestHandle
{
public:
    // No request.
    RequestHandle() = default;
    RequestHandle(std::weak_ptr<OxJSONRPCSession> session, qint64 id) : session_(std::move(session)), id_(id) {}

    qint64 id() const { return id_; }

    // OxJSONRPCSession::cancelRequest(id()) on the request's session; nothing when there is no
    // request or its session is gone (its wait has ended with abandonedRequest then).
    QCoro::Task<void> cancel() const;

private:
    std::weak_ptr<OxJSONRPCSession> session_;
    qint64 id_ = 0;
};

// A request on its way: its handle, known from the moment it was registered, and its outcome.
template<typename Result>
struct StartedRequest
{
    RequestHandle handle;
    QCoro::Task<Result> result;
};
