#pragma once

#include <Logger/LogsManager.h>
#include "UpdateWindowState.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QQuickView;
class QQuickWindow;

// Owns the log window: a frameless window floating above others, built on first use and kept
// (hidden) when closed. Everything here runs on the main thread.
class LogWindowController : public QObject
{
    Q_OBJECT

public:
    static LogWindowController &shared();

    explicit LogWindowController(
        LogsManager &logs = LogsManager::shared(),
        std::chrono::milliseconds copiedCaptionDuration = LogWindow::UpdateWindowState::defaultCopiedCaptionDuration,
        QObject *parent = nullptr);
    ~LogWindowController() override;

    LogWindow::UpdateWindowState &windowState() { return *windowState_; }
    // Building the window shows it, centred on its screen.
    QQuickWindow *window();

    void addLog(const QString &text);
    // Copies the in-memory list into the window and brings the window to the front in a later
    // turn of the event loop; returns at once.
    void showWindow();
    void closeWindow();

private:
    std::unique_ptr<QQuickView> buildWindow();

    LogsManager &logs_;
    LogWindow::UpdateWindowState *windowState_;
    // Declared after the state it shows, so it goes first.
    std::unique_ptr<QQuickView> window_;
};
