#include <HostApp/ApplicationQuitService.h>
#include <HostApp/DisplayHandOver.h>
#include <HostApp/HostWindow.h>
#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Platform/UserDirectories.h>
#include <Utils/DetachedTask.h>

#include <QDir>
#include <QFont>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Qt aborts without a display; say instead how to get one.
bool displayMissing()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool needsDisplay = platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    return needsDisplay && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The services the bus starts draw the update window on this display only when the bus has it
// before it starts them: the window's first call may start the bridge.
QCoro::Task<void> handOverDisplayThenShow(HostWindow &window)
{
    co_await handDisplayToBus(QDBusConnection::sessionBus());
    if (!window.show())
        QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (displayMissing()) {
        std::fputs("No display: this program shows a window. Run it on a desktop, or under a virtual display:\n"
                   "  xvfb-run -a bash scripts/run.sh\n",
                   stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC")));

    QString identifier = infoPlistString(QStringLiteral("CFBundleIdentifier"));
    if (identifier.isEmpty())
        identifier = bundleIdentifierBase();
    ApplicationQuitService quitService(identifier, [] { QCoreApplication::quit(); });
    if (!quitService.registerOnBus())
        Logger::client().error(QStringLiteral("The host's quit call is not served: the bus refused ") + identifier);

    // A macOS home always has the Library folder the launch agent's property list goes into; a
    // Linux home starts without one, and the installer rightly refuses to make up a missing home.
    if (!QDir(Platform::homeDirectory()).mkpath(QStringLiteral("Library")))
        Logger::client().error(QStringLiteral("Cannot make the Library folder in ") + Platform::homeDirectory());

    HostWindow window(&LaunchAgentManager::setupLaunchAgentIfMissing);
    // Once the event loop runs, so that a window that cannot load ends it.
    QMetaObject::invokeMethod(&application, [&window] { startDetached(handOverDisplayThenShow(window)); }, Qt::QueuedConnection);
    return application.exec();
}
