#pragma once

#include <Logger/LogSite.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// Starts periodic work as a detached task unless the run it started last is still under way: a
// tick that comes meanwhile is skipped, so a slow run never overlaps the next one and a late
// result cannot overwrite a newer one. A run that throws is logged, as startDetached does, and
// frees the way for the next. The guard may go before its last run ends.
//
// Lives on the event loop's thread.
class OneRunAtATime
{
public:
    using Work = std::function<QCoro::Task<void>()>;

    // Starts the work unless a run is under way; true when it started.
    bool start(const Work &work, const LogSite &site = std::source_location::current());

private:
    // Shared with the running work, which may end after the guard is gone.
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};
