#include "EventLoopResumption.h"

#include <QCoreApplication>
#include <QMetaObject>

void resumeFromEventLoop(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}
