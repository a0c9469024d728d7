#include <QEvent>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Every test executable runs with a GUI application on the offscreen platform, so views render
// headless and the event loop is the same one the product runs on.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test released on its way out (deferred deletions, coroutine resumptions queued in the
    // event loop) still runs, so that what it frees is freed and the leak checker sees only
    // real leaks.
    for (int pass = 0; pass < 10; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return result;
}
