#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>

namespace Platform {
class ProcessEndWatch;
}

// The running host application, reached on the session bus under its bundle identifier.
class HostApplication
{
public:
    static constexpr std::chrono::milliseconds defaultExitTimeout = std::chrono::seconds(10);
    static constexpr std::chrono::milliseconds defaultStartTimeout = std::chrono::seconds(20);

    // Asks the host that owns the name to quit and waits until it has let the name go. Every
    // answer awaited, the bus's and the host's, comes within the one time-out counted from the
    // start, so a stopped host holds nothing longer. No owner (or no bus) means no host runs: done
    // at once. Throws std::runtime_error with the reason when the owner runs under another user,
    // refuses or fails the call, or still holds the name after the time-out. In that last case the
    // host was asked and may still go: `whenGoneLate`, when given, is called once it lets the name
    // go, however late, unless another quit of the same name has begun meanwhile.
    static QCoro::Task<void> quit(QDBusConnection bus, QString busName, std::chrono::milliseconds exitTimeout = defaultExitTimeout,
                                  std::function<void()> whenGoneLate = {});

    // Waits until the name has an owner: true then; false when the host's program, started
    // detached and watched, ends first or the time-out passes.
    static QCoro::Task<bool> awaitStart(QDBusConnection bus, QString busName, Platform::ProcessEndWatch &program,
                                        std::chrono::milliseconds startTimeout = defaultStartTimeout);

    HostApplication() = delete;
};
