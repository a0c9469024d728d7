#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// The clock of a repeating check: the first tick comes at once (on the next turn of the event
// loop), then one every interval, until stopped. Tests drive their own.
class RepeatingTimer
{
public:
    virtual ~RepeatingTimer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    // No tick comes after this returns.
    virtual void stop() = 0;
};

class QtRepeatingTimer : public RepeatingTimer
{
public:
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void stop() override;

private:
    QTimer first_;
    QTimer repeating_;
};
