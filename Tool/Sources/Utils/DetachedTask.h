#pragma once

#include <Logger/Logger.h>

#include <QCoro/QCoroTask>

// Starts a task that nobody awaits. Whatever it throws is logged to the "Service" logger and
// never reaches the event loop.
void startDetached(QCoro::Task<void> task, const LogSite &site = std::source_location::current());

// The same for a task whose result nobody needs.
template<typename T>
void startDetached(QCoro::Task<T> task, const LogSite &site = std::source_location::current())
{
    startDetached([](QCoro::Task<T> running) -> QCoro::Task<void> { co_await std::move(running); }(std::move(task)), site);
}
