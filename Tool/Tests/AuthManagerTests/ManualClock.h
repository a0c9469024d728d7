#pragma once

#include <AuthManager/OrvantaCloudAuthManager/Service/PollingTimer.h>

#include <chrono>
#include <memory>

namespace TestSupport {

// A wall clock that moves only when the test moves it.
class ManualClock
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    PollingTimer::Clock clock() const
    {
        return [now = now_] { return *now; };
    }
    TimePoint now() const { return *now_; }
    void set(TimePoint time) const { *now_ = time; }

private:
    std::shared_ptr<TimePoint> now_ = std::make_shared<TimePoint>(std::chrono::system_clock::now());
};

} // namespace TestSupport
