// The extension service: serves its protocol on its unique bus name, owns the bundle identifier
// base + ".ExtensionService" (how the window sees that it runs) and reports its unique name to
// the communication bridge, which hands it out.

#include "ExtensionService.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Logger/QtMessageFilter.h>
#include <UpdateChecker/UpdateManager.h>
#include <Utils/DetachedTask.h>
#include <XPCShared/XPCCommunicationBridge.h>
#include <XPCShared/QuitWhenBusIsLost.h>
#include <XPCShared/XPCListener.h>

#include <QDBusConnectionInterface>
#include <QGuiApplication>

namespace {

QCoro::Task<void> reportEndpoint(XPCCommunicationBridge &bridge, QString uniqueName)
{
    const XPCListenerEndpoint endpoint{uniqueName};
    co_await bridge.updateServiceEndpoint(endpoint);
}

// The relaunched host must meet the new bundle's services, not this process and the bridge of
// the old one: both leave, and the bus starts the new ones at the host's next call.
QCoro::Task<void> installAndHandOver(UpdateManager::InstallAction install, XPCCommunicationBridge &bridge)
{
    if (co_await install() != InstallOutcome::installed)
        co_return;
    try {
        co_await bridge.quit();
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("The bridge of the old version did not quit: ") + QString::fromUtf8(error.what()));
    }
    QCoreApplication::quit();
}

// Test runs shorten the keychain's waits through the environment, keeping the product's
// proportions; anything but a positive number of milliseconds leaves the product's value.
std::chrono::milliseconds waitFromEnvironment(const char *variable, std::chrono::milliseconds productValue)
{
    bool isNumber = false;
    const qint64 milliseconds = qEnvironmentVariable(variable).toLongLong(&isNumber);
    return isNumber && milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : productValue;
}

} // namespace

int main(int argc, char **argv)
{
    // The self-updater's window is a Qt Quick window, which needs a GUI application; a session
    // without a display still gets one, without windows. The display comes from the bus's
    // environment, which the host fills from its own before its first call.
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtMessageFilter::install();
    QGuiApplication application(argc, argv);
    const Logger &logger = Logger::service();
    const XPCConnectionOptions options;
    if (!options.bus.isConnected()) {
        logger.error(QStringLiteral("No session bus: %1").arg(options.bus.lastError().message()));
        return 1;
    }
    const KeychainWaits keychainWaits{waitFromEnvironment("NAVELLO_KEYCHAIN_ANSWER_WAIT_MS", Keychain::defaultAnswerWait),
                                                        waitFromEnvironment("NAVELLO_KEYCHAIN_PROMPT_WAIT_MS", Keychain::defaultPromptWait)};
    ExtensionService service(options.bus, keychainWaits);
    XPCListener listener(XPCProtocol::extensionService(), QStringLiteral("ExtensionService"),
                         [&service](const XPCProtocol::Method &method, QDBusMessage call) { return service.handle(method, std::move(call)); },
                         options);
    const QString name = bundleIdentifier(QStringLiteral(".ExtensionService"));
    if (!listener.listen()
        || options.bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService).value() != QDBusConnectionInterface::ServiceRegistered) {
        logger.error(QStringLiteral("The extension service cannot serve as %1.").arg(name));
        return 1;
    }
    quitWhenBusIsLost(options.bus);
    XPCCommunicationBridge bridge(Logger::client(), options);
    // The self-updater lives here: it hears the agent's announcements, and a finished download
    // is installed at once.
    UpdateManager::shared().start([&bridge](UpdateManager::InstallAction install) { startDetached(installAndHandOver(std::move(install), bridge)); });
    if (noDisplay) {
        // Drawn, the window would still be seen by nobody: the log says why.
        QObject::connect(&UpdateManager::shared().windowController(), &UpdateWindowController::shown, [&logger] {
            logger.error(QStringLiteral("The update window cannot be seen: this service has no display (neither DISPLAY nor "
                                        "WAYLAND_DISPLAY was in the bus's environment when it started the bridge)"));
        });
    }
    startDetached(reportEndpoint(bridge, options.bus.baseService()));
    return application.exec();
}
