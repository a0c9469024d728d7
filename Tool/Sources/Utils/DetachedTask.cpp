/*
 * Wraps a task in a coroutine that catches and logs whatever it throws.
 */
#include "DetachedTask.h"

namespace {

// Both parameters are taken by value because the coroutine outlives the startDetached() call that
// passes them.
QCoro::Task<void> runDetached(QCoro::Task<void> task, LogSite site)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("detached task failed: ") + QString::fromUtf8(error.what()), site);
    } catch (...) {
        Logger::service().error(QStringLiteral("detached task failed with an unknown error"), site);
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, const LogSite &site)
{
    runDetached(std::move(task), site);
}
