// A stand-in for the running host application: owns the bus name given as its first argument on
// the session bus and serves "<name>.Application" "Quit" at "/Application", replying and then
// quitting, after the milliseconds given as its second argument when there is one (a host slow to
// quit), and quitting when the bus goes. Prints "ready" once the name is its own.
#include <XPCShared/QuitWhenBusIsLost.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {

class QuitHandler : public QDBusVirtualObject
{
public:
    QuitHandler(QString interface, int quitDelay) : interface_(std::move(interface)), quitDelay_(quitDelay) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != interface_ || message.member() != QLatin1String("Quit"))
            return false;
        connection.send(message.createReply());
        QTimer::singleShot(quitDelay_, qApp, &QCoreApplication::quit);
        return true;
    }

private:
    QString interface_;
    int quitDelay_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString name = QString::fromLocal8Bit(argv[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const int quitDelay = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    QuitHandler handler(name + QStringLiteral(".Application"), quitDelay);
    // A host that a failed test left behind goes with the test's bus.
    if (!bus.registerVirtualObject(QStringLiteral("/Application"), &handler) || !bus.registerService(name) || !quitWhenBusIsLost(bus))
        return 3;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
