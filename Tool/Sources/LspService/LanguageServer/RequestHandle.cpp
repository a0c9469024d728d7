#include "RequestHandle.h"

#include "OxJSONRPCSession.h"

#include <optional>

QCoro::Task<void> RequestHandle::cancel() const
{
    std::optional<QCoro::Task<void>> cancelled;
    if (const std::shared_ptr<OxJSONRPCSession> session = session_.lock())
        cancelled = session->cancelRequest(id_);
    // The session is not held while the notification waits for its turn and for the pipe.
    if (cancelled)
        co_await std::move(*cancelled);
}
