/*
 * Runs the update window through an offer: the main button's first press starts the archive's
 * download, the signature's download follows, and a press after success reports to the finish
 * handler and hides the window. The shared window state's status decides what a press does, so one
 * action serves the whole course. Failures and a cancel reach the same handler with false. Work
 * that ends or hides the window from the main button is queued for a later turn.
 */
#include "UpdateWindowController.h"

#include "DownloadManager.h"

#include <LogWindow/FloatingWindow.h>
#include <Logger/Logger.h>

#include <QPointer>
#include <QQuickView>

#include <memory>
#include <utility>

using UpdateChecker::InstallStatus;

namespace {

const QUrl contentViewUrl(QStringLiteral("qrc:/qt/qml/Navello/UpdateChecker/ContentView.qml"));
constexpr QSize windowSize(280, 260);
// A minisign signature is a few hundred bytes.
constexpr qint64 signatureMaximumSize = 64 * 1024;

// A download that belongs to no one but itself: it goes once it has reported. Parented to the
// controller, so that it does not outlive the window it reports to.
void startOwnedDownload(QObject *owner, const QUrl &from, const QString &to, DownloadLimits limits,
                        DownloadManager::CompletionHandler finished, DownloadManager::ProgressHandler progress = {})
{
    // The handler has to exist before the download it deletes, so it holds a shared slot that is
    // filled after construction and before the start.
    auto self = std::make_shared<QPointer<DownloadManager>>();
    auto *download = new DownloadManager(
        from, to,
        [self, finished = std::move(finished)](bool success, const QString &message) {
            // Deletion waits for the event loop, as the download may still be running the code
            // that called this handler.
            if (*self)
                (*self)->deleteLater();
            finished(success, message);
        },
        limits, owner);
    *self = download;
    download->startDownload(std::move(progress));
}

} // namespace

// The state is a child object, deleted by the QObject base after the members, so the window is
// gone before it.
UpdateWindowController::UpdateWindowController(std::chrono::milliseconds stallTimeout, QObject *parent)
    : QObject(parent), stallTimeout_(stallTimeout), windowState_(new UpdateChecker::UpdateWindowState(this))
{
}

// Defined here, where QQuickView is a complete type, as the window's unique_ptr needs.
UpdateWindowController::~UpdateWindowController() = default;

QQuickWindow *UpdateWindowController::window()
{
    if (!window_)
        window_ = buildWindow();
    return window_.get();
}

// Looks at the member, since asking window() would build the window and show it.
bool UpdateWindowController::isShown() const
{
    return window_ && window_->isVisible();
}

void UpdateWindowController::showNewVersion(const QString &version, const QUrl &from, const QString &to, FinishHandler finished)
{
    // Every download writes the same file: a second one would race the running one on it.
    if (windowState_->status() == InstallStatus::downloading)
        return;
    windowState_->offer(version);
    // The window closes in a later turn; a second press before then installs nothing more.
    auto handedOver = std::make_shared<bool>(false);
    // The status is read at each press, not when the offer is made.
    windowState_->setOnOk([this, from, to, finished, handedOver] {
        switch (windowState_->status()) {
        case InstallStatus::start:
            startDownload(from, to, finished);
            break;
        case InstallStatus::downloading:
            break;
        case InstallStatus::downloadSuccess:
            // The first press gets false and goes on; a second gets true and stops. The flag is
            // shared so that copies of this action see the same one.
            if (std::exchange(*handedOver, true))
                break;
            // The handler runs before the window hides. With this object as context, the call is
            // dropped if the controller is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, finished] {
                    finished(true, QString());
                    closeWindow();
                },
                Qt::QueuedConnection);
            break;
        case InstallStatus::downloadFailed:
            // The failure was already reported when the download ended, so this only closes.
            QMetaObject::invokeMethod(this, [this] { closeWindow(); }, Qt::QueuedConnection);
            break;
        }
    });
    windowState_->setOnCancel([this, finished] {
        finished(false, QStringLiteral("user cancel update"));
        closeWindow();
    });
    bringToFront();
}

void UpdateWindowController::showUpToDate(const QString &version)
{
    windowState_->showUpToDate(version);
    windowState_->setOnOk([this] { QMetaObject::invokeMethod(this, [this] { closeWindow(); }, Qt::QueuedConnection); });
    bringToFront();
}

void UpdateWindowController::closeWindow()
{
    // Hidden rather than closed: closing the last window would end the application.
    window()->hide();
}

void UpdateWindowController::startDownload(const QUrl &from, const QString &to, const FinishHandler &finished)
{
    // Sets the status to downloading before any data arrives, so that a second press or a new
    // offer is ignored from here on.
    windowState_->applyProgress(QStringLiteral("0%"));
    const QPointer<UpdateWindowController> guard(this);
    const auto progress = [guard](const DownloadProgress &figures) {
        if (guard)
            guard->windowState_->applyProgress(UpdateChecker::UpdateWindowState::percentText(figures));
    };
    // The signature comes once the archive is complete: the download succeeds with both.
    const DownloadLimits archiveLimits{.stallTimeout = stallTimeout_};
    const DownloadLimits signatureLimits{.maximumSize = signatureMaximumSize, .stallTimeout = stallTimeout_};
    const auto archiveDone = [guard, from, to, finished, signatureLimits](bool success, const QString &message) {
        if (!guard)
            return;
        if (!success) {
            guard->downloadFinished(false, message, finished);
            return;
        }
        QUrl signature = from;
        // Only the path changes and a query stays: "/a.tar.gz?k=1" becomes
        // "/a.tar.gz.minisig?k=1".
        signature.setPath(from.path() + QStringLiteral(".minisig"));
        // No progress handler is given, so the button keeps the archive's last percentage until
        // the signature is done.
        startOwnedDownload(guard, signature, to + QStringLiteral(".minisig"), signatureLimits,
                           [guard, finished](bool complete, const QString &why) {
                               if (guard)
                                   guard->downloadFinished(complete, why, finished);
                           });
    };
    startOwnedDownload(this, from, to, archiveLimits, archiveDone, progress);
}

// A success is not reported here: the handler hears of it only when the user presses the main
// button again.
void UpdateWindowController::downloadFinished(bool success, const QString &message, const FinishHandler &finished)
{
    windowState_->finishDownload(success);
    if (!success)
        finished(false, message);
}

void UpdateWindowController::bringToFront()
{
    QQuickWindow *front = window();
    front->show();
    front->raise();
    front->requestActivate();
    emit shown();
}

std::unique_ptr<QQuickView> UpdateWindowController::buildWindow()
{
    return makeFloatingWindow(contentViewUrl, windowSize, windowState_, Logger::updateChecker(), QStringLiteral("update window"));
}
