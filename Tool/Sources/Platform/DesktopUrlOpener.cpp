#include "DesktopUrlOpener.h"

#include "ProgramTable.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroProcess>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <memory>
#include <optional>

namespace Platform {

namespace {

Q_LOGGING_CATEGORY(urlOpening, "navello.urlopener")

// Nothing when the portal took the address, else why not.
QCoro::Task<std::optional<QString>> askPortal(QDBusConnection bus, QString address, std::chrono::milliseconds wait)
{
    if (!bus.isConnected())
        co_return QStringLiteral("no session bus for the desktop portal");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
    call << QString() << address << QVariantMap();
    const QDBusPendingCall pending = bus.asyncCall(call, static_cast<int>(wait.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return QStringLiteral("the desktop portal answered ") + reply.errorName();
}

// Nothing when xdg-open took the address (or still runs after the wait), else why not.
QCoro::Task<std::optional<QString>> runXdgOpen(QString address, std::chrono::milliseconds wait)
{
    const QString program = ProgramTable::path(ExternalProgram::xdgOpen);
    // Qt 6.4 leaks a descriptor on every start that fails, so a program that cannot run is not tried.
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        co_return QStringLiteral("no xdg-open to run");
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments({address});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto awaitable = qCoro(process.get());
    if (!co_await awaitable.start(QIODevice::ReadOnly, wait))
        co_return QStringLiteral("xdg-open did not start");
    if (!co_await awaitable.waitForFinished(wait)) {
        // Ending it would end the browser it runs; it goes when it ends.
        QProcess *running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return std::nullopt;
    }
    if (process->exitStatus() != QProcess::NormalExit)
        co_return QStringLiteral("xdg-open crashed");
    if (process->exitCode() != 0)
        co_return QStringLiteral("xdg-open exited with status %1").arg(process->exitCode());
    co_return std::nullopt;
}

} // namespace

DesktopUrlOpener::DesktopUrlOpener(QDBusConnection bus, Options options) : bus_(std::move(bus)), options_(options) {}

// Not QDesktopServices: on a platform without services (a headless service runs offscreen) Qt
// warns with the whole address, and a sign-in address carries the sign-in state in its query.
QCoro::Task<bool> DesktopUrlOpener::openWebAddress(QUrl url)
{
    const Options options = options_;
    const QString address = url.toString(QUrl::FullyEncoded);
    const std::optional<QString> portalFailure = co_await askPortal(bus_, address, options.portalWait);
    if (!portalFailure)
        co_return true;
    const std::optional<QString> handlerFailure = co_await runXdgOpen(address, options.xdgOpenWait);
    if (!handlerFailure)
        co_return true;
    qCWarning(urlOpening, "Opening an address on %s failed: %s; %s", qUtf8Printable(placeOf(url)),
              qUtf8Printable(*portalFailure), qUtf8Printable(*handlerFailure));
    co_return false;
}

} // namespace Platform
