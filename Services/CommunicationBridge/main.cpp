// The communication bridge: the session bus starts it for the bundle identifier base +
// ".CommunicationBridge", from the activation file the launch-agent installer writes.

#include "CommunicationBridge.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Logger/QtMessageFilter.h>
#include <Platform/Bundle.h>
#include <XPCShared/QuitWhenBusIsLost.h>
#include <XPCShared/XPCListener.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>

int main(int argc, char **argv)
{
    // This comes before the application object so that messages Qt logs while that object is being
    // built go through the filter too.
    QtMessageFilter::install();
    QCoreApplication application(argc, argv);
    const Logger &logger = Logger::communicationBridge();
    CommunicationBridgeOptions options;
    options.serviceProgram = QDir(Platform::Bundle::main().contentsPath()).filePath(QStringLiteral("Applications/ExtensionService"));
    options.serviceName = bundleIdentifier(QStringLiteral(".ExtensionService"));
    // The connection is checked before anything is served on it: interface(), used for the name
    // below, returns null on a connection that is not open.
    if (!options.bus.bus.isConnected()) {
        logger.error(QStringLiteral("No session bus: %1").arg(options.bus.bus.lastError().message()));
        return 1;
    }
    CommunicationBridge bridge(options);
    // The handler holds the bridge by reference, so the bridge is declared first and outlives the
    // listener.
    XPCListener listener(XPCProtocol::communicationBridge(), QStringLiteral("CommunicationBridge"),
                         [&bridge](const XPCProtocol::Method &method, QDBusMessage call) { return bridge.handle(method, std::move(call)); },
                         options.bus);
    const QString name = bundleIdentifier(QStringLiteral(".CommunicationBridge"));
    // Listening starts before the name is taken, so a caller drawn by the name finds the methods
    // served. With DontQueueService a name owned by another process is refused at once instead of
    // waited for, and this process exits with 1.
    if (!listener.listen()
        || options.bus.bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService).value() != QDBusConnectionInterface::ServiceRegistered) {
        logger.error(QStringLiteral("The bridge cannot serve as %1.").arg(name));
        return 1;
    }
    quitWhenBusIsLost(options.bus.bus);
    return application.exec();
}
