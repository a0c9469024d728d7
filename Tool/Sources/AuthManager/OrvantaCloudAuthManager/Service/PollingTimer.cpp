/*
 * Drives a poll from a QTimer until cancellation or the deadline, with OneRunAtATime starting each
 * run.
 */
#include "PollingTimer.h"

PollingTimer::PollingTimer(Timing timing, Poll poll, std::function<void()> deadlinePassed)
    : timing_(std::move(timing)), poll_(std::move(poll)), deadlinePassed_(std::move(deadlinePassed))
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

void PollingTimer::start()
{
    deadline_ = timing_.clock() + timing_.lifetime;
    timer_.start(timing_.period);
    QTimer::singleShot(0, &timer_, [this] { tick(); });
}

void PollingTimer::cancel()
{
    timer_.stop();
}

void PollingTimer::tick()
{
    // The zero-delay first tick is not stopped by timer_.stop(), so after an early cancel() it
    // must end here.
    if (!timer_.isActive())
        return;
    if (timing_.clock() > deadline_) {
        cancel();
        if (deadlinePassed_)
            deadlinePassed_();
        return;
    }
    polls_.start(poll_);
}
