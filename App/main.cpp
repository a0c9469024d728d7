#include <HostApp/ApplicationQuitService.h>
#include <HostApp/HostWindow.h>
#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Platform/UserDirectories.h>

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
    if (!window.show())
        return 1;
    return application.exec();
}
