/*
 * Ties the in-memory log list and the window's two button actions to a single view that is built
 * on demand. The button actions and showWindow() post their work to the event loop, while addLog()
 * changes the window state directly. Showing and closing both reach the view through window(), so
 * they act on the same one.
 */
#include "LogWindowController.h"

#include "FloatingWindow.h"

#include <Logger/Logger.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickView>

namespace {
const QUrl contentViewUrl(QStringLiteral("qrc:/qt/qml/Navello/LogWindow/ContentView.qml"));
constexpr QSize windowSize(1200, 600);
} // namespace

LogWindowController &LogWindowController::shared()
{
    // Kept until the process ends and never destroyed: its window must not be torn down after the
    // application object is gone.
    static auto *controller = new LogWindowController();
    return *controller;
}

LogWindowController::LogWindowController(LogsManager &logs, std::chrono::milliseconds copiedCaptionDuration,
                                         QObject *parent)
    : QObject(parent), logs_(logs), windowState_(new LogWindow::UpdateWindowState(copiedCaptionDuration, this))
{
    // Queued, so the window is hidden only after pressClose() has returned. With this as the
    // context, a call still pending when the controller is destroyed is dropped.
    windowState_->setOnOk([this] { QMetaObject::invokeMethod(this, [this] { closeWindow(); }, Qt::QueuedConnection); });
    windowState_->setOnCopy([this] {
        // The text is put together when the queued call runs, so it includes lines added since the
        // press.
        QMetaObject::invokeMethod(
            this, [this] { QGuiApplication::clipboard()->setText(windowState_->logText()); }, Qt::QueuedConnection);
    });
}

// Defined here, where QQuickView is a complete type, as the unique_ptr needs to delete it.
LogWindowController::~LogWindowController() = default;

QQuickWindow *LogWindowController::window()
{
    if (!window_)
        window_ = buildWindow();
    return window_.get();
}

void LogWindowController::addLog(const QString &text)
{
    windowState_->addLog(text);
}

void LogWindowController::showWindow()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            QStringList messages;
            for (const LogEntry &entry : logs_.logsTemp())
                messages.append(entry.message);
            windowState_->addLogs(messages);
            QQuickWindow *shown = window();
            shown->show();
            // show() alone does not bring forward a window that is already visible behind others.
            shown->raise();
            shown->requestActivate();
        },
        Qt::QueuedConnection);
}

void LogWindowController::closeWindow()
{
    // Hidden rather than closed: closing the last window would end the application.
    window()->hide();
}

std::unique_ptr<QQuickView> LogWindowController::buildWindow()
{
    return makeFloatingWindow(contentViewUrl, windowSize, windowState_, Logger::ui(), QStringLiteral("log window"));
}
