#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <functional>

// Lets the product's other programs (the updater) quit the running host: the host owns the bus
// name equal to its bundle identifier and serves "Quit" at /Application, interface
// <bundle identifier>.Application. Only callers under the host's own user are obeyed; others get
// org.freedesktop.DBus.Error.AccessDenied. The reply goes out before the application quits.
class ApplicationQuitService : public QDBusVirtualObject
{
    Q_OBJECT

public:
    static constexpr const char *objectPath = "/Application";

    ApplicationQuitService(QString bundleIdentifier, std::function<void()> quit, QDBusConnection bus = QDBusConnection::sessionBus(),
                           uint allowedUser = currentUser(), QObject *parent = nullptr);
    ~ApplicationQuitService() override;

    static uint currentUser();

    // Serves the object and takes the name; false when either is refused (the name may belong to
    // another running host).
    bool registerOnBus();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString interfaceName() const;

    QString bundleIdentifier_;
    std::function<void()> quit_;
    QDBusConnection bus_;
    uint allowedUser_;
    bool registered_ = false;
};
