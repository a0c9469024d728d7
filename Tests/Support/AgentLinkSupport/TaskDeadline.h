#pragma once

#include <LspService/LanguageServer/OneShot.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace TestSupport {

namespace detail {

inline QCoro::Task<void> resumeWhenEnded(QCoro::Task<void> task, OneShot<bool> ended)
{
    co_await std::move(task);
    ended.resume(true);
}

} // namespace detail

// True once the task has ended, false once the time-out has passed first. For a wait that has no
// time-out of its own (QCoro::waitFor), so that a failing test ends instead of hanging.
inline QCoro::Task<bool> endsWithin(QCoro::Task<void> task, std::chrono::milliseconds timeout)
{
    OneShot<bool> ended;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [ended]() mutable { ended.resume(false); });
    deadline.start(timeout);
    detail::resumeWhenEnded(std::move(task), ended);
    co_return co_await ended;
}

} // namespace TestSupport
