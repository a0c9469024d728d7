#pragma once

#include <QCoreApplication>

// Lets the event loop deliver what is already due: zero-time timers and posted events, such as a
// throttled run that starts on the next turn.
inline void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}
