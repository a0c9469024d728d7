#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test executable runs with a GUI application on the offscreen platform, so views render
// headless and the event loop is the same one the product runs on; and with a home, settings and
// data folder of its own, so nothing it writes lands in the real user's folders, also when it is
// run outside scripts/test.sh.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {{"HOME", ""}, {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"}, {"XDG_CACHE_HOME", ".cache"}};
    for (const auto &folder : folders) {
        const QString path = home.filePath(QString::fromUtf8(folder.folder));
        QDir().mkpath(path);
        qputenv(folder.variable, QFile::encodeName(QDir::cleanPath(path)));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // Tests look at the debug lines the product logs; the tests of the setting itself start
    // processes of their own.
    qputenv("NAVELLO_DEBUG_LOG", "1");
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
