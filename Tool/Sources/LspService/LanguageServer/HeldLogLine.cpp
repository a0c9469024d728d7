/*
 * Holds a log line only once its writing at the pass's end is arranged.
 */
#include "HeldLogLine.h"

#include "EventLoopResumption.h"

#include <Logger/Logger.h>

#include <utility>

void logWhenPassEnds(std::function<void()> makeLine)
{
    if (atEndOfPass(&Logger::logHeldLines))
        Logger::logLater(std::move(makeLine));
    else
        makeLine();
}
