#pragma once

#include "DownloadManager.h"
#include "UpdateWindowState.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QQuickView;
class QQuickWindow;

// Owns the update window: a small frameless window floating above others, built on first use
// and kept (hidden) when closed, so every showing reuses it. The window starts the download of
// an offered version itself (the archive, then its signature beside it) and reports the outcome
// through the function it was given. Everything here runs on the main thread.
class UpdateWindowController : public QObject
{
    Q_OBJECT

public:
    using FinishHandler = std::function<void(bool success, const QString &message)>;

    // A download fails once its server has sent nothing for `stallTimeout`.
    explicit UpdateWindowController(std::chrono::milliseconds stallTimeout = DownloadLimits{}.stallTimeout, QObject *parent = nullptr);
    ~UpdateWindowController() override;

    UpdateChecker::UpdateWindowState &windowState() { return *windowState_; }
    // Building the window shows it, centred on its screen.
    QQuickWindow *window();
    // Whether the window has been built and is on screen.
    bool isShown() const;

    // Offers the version: its main button downloads `from` to `to` (and the signature at
    // `from` + ".minisig" to `to` + ".minisig"). Ignored while a download runs, which goes on.
    void showNewVersion(const QString &version, const QUrl &from, const QString &to, FinishHandler finished);
    void showUpToDate(const QString &version);
    void closeWindow();

signals:
    // The window was brought to the front, to offer a version or to say there is none.
    void shown();

private:
    void startDownload(const QUrl &from, const QString &to, const FinishHandler &finished);
    void downloadFinished(bool success, const QString &message, const FinishHandler &finished);
    void bringToFront();
    std::unique_ptr<QQuickView> buildWindow();

    std::chrono::milliseconds stallTimeout_;
    UpdateChecker::UpdateWindowState *windowState_;
    // Declared after the state it shows, so it goes first.
    std::unique_ptr<QQuickView> window_;
};
