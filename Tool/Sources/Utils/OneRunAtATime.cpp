#include "OneRunAtATime.h"

#include "DetachedTask.h"

namespace {

QCoro::Task<void> runToItsEnd(QCoro::Task<void> work, std::shared_ptr<bool> running)
{
    struct Release
    {
        std::shared_ptr<bool> running;
        ~Release() { *running = false; }
    } release{std::move(running)};
    co_await std::move(work);
}

} // namespace

bool OneRunAtATime::start(const Work &work, const LogSite &site)
{
    if (*running_)
        return false;
    // Set first: the work runs at once up to its first suspension and already counts as running.
    *running_ = true;
    startDetached(runToItsEnd(work(), running_), site);
    return true;
}
