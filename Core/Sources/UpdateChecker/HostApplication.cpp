#include "HostApplication.h"

#include <Platform/ProcessEndWatch.h>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

QDBusMessage busCall(const QString &method, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call << name;
    return call;
}

[[noreturn]] void refuse(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

// What is left of the deadline as a call's reply time-out; at least a millisecond, since none
// would mean the bus's own default.
int replyTimeout(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, std::numeric_limits<int>::max()));
}

// A call that was sent and had no answer in time: the callee may still act on it.
bool unanswered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
           && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
               || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

QCoro::Task<QDBusMessage> ask(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline)
{
    const QDBusMessage reply = co_await bus.asyncCall(call, replyTimeout(deadline));
    if (reply.type() == QDBusMessage::ErrorMessage)
        refuse(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
    co_return reply;
}

// The watches on hosts that were asked to quit and had not by the end of the wait, by bus name.
QHash<QString, QPointer<QDBusServiceWatcher>> &lateQuits()
{
    static QHash<QString, QPointer<QDBusServiceWatcher>> watches;
    return watches;
}

void dropLateQuit(const QString &busName)
{
    delete lateQuits().take(busName).data();
}

// Keeps the watcher of a host that was asked to quit, until it lets the name go.
void watchLateQuit(std::unique_ptr<QDBusServiceWatcher> watcher, const QString &busName, std::function<void()> whenGone)
{
    QDBusServiceWatcher *watch = watcher.release();
    lateQuits().insert(busName, watch);
    QObject::connect(watch, &QDBusServiceWatcher::serviceUnregistered, watch, [watch, busName, whenGone = std::move(whenGone)] {
        lateQuits().remove(busName);
        watch->deleteLater();
        whenGone();
    });
}

} // namespace

QCoro::Task<void> HostApplication::quit(QDBusConnection bus, QString busName, std::chrono::milliseconds exitTimeout,
                                        std::function<void()> whenGoneLate)
{
    // This quit decides what becomes of the host now.
    dropLateQuit(busName);
    if (!bus.isConnected())
        co_return;
    const QDeadlineTimer deadline(exitTimeout);
    const QDBusMessage owned = co_await ask(bus, busCall(QStringLiteral("NameHasOwner"), busName), deadline);
    if (!owned.arguments().value(0).toBool())
        co_return;
    // Only a host of this user is asked; another user's process holding the name is no host of ours.
    const QDBusMessage user = co_await ask(bus, busCall(QStringLiteral("GetConnectionUnixUser"), busName), deadline);
    const uint owner = user.arguments().value(0).toUInt();
    if (owner != uint(::getuid()))
        refuse(QStringLiteral("the name %1 is owned by user %2").arg(busName).arg(owner));

    // Watched before the call, so that a host quicker than our next turn is not missed.
    auto watcher = std::make_unique<QDBusServiceWatcher>(busName, bus, QDBusServiceWatcher::WatchForUnregistration);
    bool gone = false;
    const QMetaObject::Connection goneSeen = QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceUnregistered, [&gone] { gone = true; });
    const QDBusMessage quitCall = QDBusMessage::createMethodCall(busName, QStringLiteral("/Application"),
                                                                 busName + QStringLiteral(".Application"), QStringLiteral("Quit"));
    const QDBusMessage reply = co_await bus.asyncCall(quitCall, replyTimeout(deadline));
    // A refusal leaves the host running for good; a host that has not answered may yet quit.
    if (reply.type() == QDBusMessage::ErrorMessage && !unanswered(reply))
        refuse(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
    if (!gone && !deadline.hasExpired())
        co_await qCoro(watcher.get(), &QDBusServiceWatcher::serviceUnregistered, std::chrono::milliseconds(deadline.remainingTime()));
    if (gone)
        co_return;
    QObject::disconnect(goneSeen);
    if (whenGoneLate)
        watchLateQuit(std::move(watcher), busName, std::move(whenGoneLate));
    refuse(QStringLiteral("the host still runs after it was asked to quit"));
}

QCoro::Task<bool> HostApplication::awaitStart(QDBusConnection bus, QString busName, Platform::ProcessEndWatch &program,
                                              std::chrono::milliseconds startTimeout)
{
    const QDeadlineTimer deadline(startTimeout);
    // Whatever decides the wait wakes it at once; otherwise the deadline does.
    QTimer wake;
    wake.setSingleShot(true);
    bool taken = false;
    QDBusServiceWatcher watcher(busName, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &wake, [&taken, &wake] {
        taken = true;
        wake.start(0);
    });
    QObject::connect(&program, &Platform::ProcessEndWatch::ended, &wake, [&wake] { wake.start(0); });
    // The name may have been taken before the watch began.
    const QDBusMessage owned = co_await bus.asyncCall(busCall(QStringLiteral("NameHasOwner"), busName), replyTimeout(deadline));
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        taken = true;
    if (!taken && !program.hasEnded() && !deadline.hasExpired()) {
        wake.start(std::chrono::milliseconds(deadline.remainingTime()));
        co_await wake;
    }
    co_return taken;
}
