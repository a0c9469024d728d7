#pragma once

#include "UpdateInstaller.h"
#include "UpdateWindowController.h"

#include <LspService/LspServiceProtpcol.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The self-updater's entry point. Its owner (the extension service process, which talks to the
// agent and outlives the window) calls start() once and checkForUpdate() when a check is
// wanted. The agent announces new versions through the update callback; the manager offers
// each in the update window, which downloads it when the user agrees, and after a successful
// download hands the owner an install action that the owner awaits when it sees fit.
//
// Lives on the event loop's thread; announcements and answers reach the window in a later turn.
class UpdateManager : public QObject
{
    Q_OBJECT

public:
    // Installs the downloaded update; awaitable, never throws.
    using InstallAction = std::function<QCoro::Task<InstallOutcome>()>;
    using Completion = std::function<void(InstallAction install)>;

    // The process-wide manager over the process-wide agent service, made on first use.
    static UpdateManager &shared();

    // The installed version and name come from the main bundle's Info.plist ("APP_VERSION",
    // else "1.0.0"; "HOST_APP_NAME", else "ferrowinNavello"), read once here. The installer's
    // options default to the running bundle's.
    explicit UpdateManager(LspServiceProtpcol &lspService, std::optional<InstallerOptions> installer = {},
                           QObject *parent = nullptr);
    ~UpdateManager() override;

    QString currentVersion() const { return currentVersion_; }
    QString appName() const { return appName_; }
    UpdateWindowController &windowController() { return windowController_; }

    // Keeps the completion (replacing an earlier one), registers the update callback with the
    // agent service and removes, in a task of its own, what an earlier run left: the installer's
    // leftovers and a download that was never installed. A version announced meanwhile is offered
    // once that removal has ended, so it never meets a download of this run.
    void start(Completion completion);
    // Asks the agent for an update check in a task of its own and returns at once.
    void checkForUpdate();

    // The download's target: the user's download folder + "navello-temp.tar.gz".
    static QString downloadTarget();

private:
    struct Offer
    {
        QString version;
        QUrl from;
    };

    void announce(const QString &version, const QString &distUrl);
    // Shows the offer in a later turn.
    void offer(const Offer &announced);
    QCoro::Task<void> removeLeftoversThenOffer();
    void downloadFinished(bool success, const QString &message);
    QCoro::Task<void> check();

    LspServiceProtpcol &lspService_;
    QString currentVersion_;
    QString appName_;
    std::shared_ptr<const UpdateInstaller> installer_;
    UpdateWindowController windowController_;
    Completion completion_ = [](InstallAction) {};
    // Versions announced while the start's removal runs, in their order.
    bool removingLeftovers_ = false;
    std::vector<Offer> heldOffers_;
};
