/*
 * Two Qt timers make one clock: a zero-delay single shot gives the first tick and starts the
 * repeating timer.
 */
#include "RepeatingTimer.h"

void QtRepeatingTimer::start(std::chrono::milliseconds interval, std::function<void()> tick)
{
    stop();
    first_.setSingleShot(true);
    first_.setInterval(0);
    QObject::disconnect(&first_, nullptr, nullptr, nullptr);
    QObject::disconnect(&repeating_, nullptr, nullptr, nullptr);
    QObject::connect(&first_, &QTimer::timeout, [this, tick] {
        // Started before the tick, so a tick that calls stop() ends the clock.
        repeating_.start();
        tick();
    });
    QObject::connect(&repeating_, &QTimer::timeout, tick);
    repeating_.setInterval(interval);
    first_.start();
}

void QtRepeatingTimer::stop()
{
    first_.stop();
    repeating_.stop();
}
