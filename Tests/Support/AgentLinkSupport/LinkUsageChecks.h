#pragma once

#include <LspService/LanguageServer/LinkUsageError.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>

namespace TestSupport {

namespace detail {

template<typename T>
QCoro::Task<void> catchInto(QCoro::Task<T> task, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

template<typename>
struct IsTask : std::false_type
{
};

template<typename T>
struct IsTask<QCoro::Task<T>> : std::true_type
{
};

} // namespace detail

// The kind of LinkUsageError that the call throws, at once or from the task it returns; none
// when it throws nothing, or another error. A task that does not end at once was not refused.
template<typename Call>
std::optional<LinkUsageError::Kind> usageErrorOf(Call &&call)
{
    std::exception_ptr error;
    try {
        using Result = std::invoke_result_t<Call>;
        if constexpr (detail::IsTask<Result>::value) {
            Result task = call();
            if (task.isReady())
                detail::catchInto(std::move(task), error);
        } else {
            call();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const LinkUsageError &usage) {
        return usage.kind();
    } catch (...) {
        return std::nullopt;
    }
}

// Runs the work on a thread of its own that has no Qt event loop, and returns once it has ended.
inline void runOnPlainThread(const std::function<void()> &work)
{
    std::thread(work).join();
}

} // namespace TestSupport
