#include "UpdateManager.h"

#include "UpdateAddress.h"

#include <Logger/Logger.h>
#include <LspService/LspService.h>
#include <Platform/Bundle.h>
#include <Utils/DetachedTask.h>

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// The Info.plist value when it is text, else the fallback.
QString infoText(const QVariantMap &info, const char *key, const QString &fallback)
{
    const auto value = info.constFind(QString::fromLatin1(key));
    return value != info.cend() && value->typeId() == QMetaType::QString ? value->toString() : fallback;
}

// The manager's failures are logged as its entry points' own.
const char *const startSite = "UpdateManager::start";

QCoro::Task<InstallOutcome> install(std::shared_ptr<const UpdateInstaller> installer, QString archive)
{
    co_return co_await installer->mountAndInstall(std::move(archive));
}

// Removes the archive and its signature, each with a line. A download that failed, was refused
// or was never installed is of no use to a later run, which downloads afresh; left, it would
// keep up to a gigabyte in the user's download folder.
void removeDownload(const QString &archive)
{
    const Logger &logger = Logger::updateChecker();
    for (const QString &file : {archive, UpdateInstaller::signaturePath(archive)}) {
        const QFileInfo found(file);
        if (!found.exists() && !found.isSymLink())
            continue;
        if (QFile::remove(file))
            logger.info(QStringLiteral("Removed the download: ") + file, LogSite::named(startSite));
        else
            logger.error(QStringLiteral("Cannot remove the download: ") + file, LogSite::named(startSite));
    }
}

QCoro::Task<void> removeDownloadInBackground(QString archive)
{
    co_await QtConcurrent::run(&removeDownload, archive);
}

// What an earlier run left: the installer's folders and copies, and a download that a run ended
// before it was installed or removed.
QCoro::Task<void> removeLeftovers(std::shared_ptr<const UpdateInstaller> installer, QString archive)
{
    co_await installer->removeLeftovers();
    co_await removeDownloadInBackground(std::move(archive));
}

} // namespace

UpdateManager &UpdateManager::shared()
{
    // Kept until the process ends and never destroyed, like the agent service it listens to.
    static auto *manager = new UpdateManager(LspService::shared());
    return *manager;
}

UpdateManager::UpdateManager(LspServiceProtpcol &lspService, std::optional<InstallerOptions> installer, QObject *parent)
    : QObject(parent), lspService_(lspService)
{
    const QVariantMap info = Platform::Bundle::main().infoDictionary();
    currentVersion_ = infoText(info, "APP_VERSION", QStringLiteral("1.0.0"));
    appName_ = infoText(info, "HOST_APP_NAME", QStringLiteral("ferrowinNavello"));
    installer_ = std::make_shared<const UpdateInstaller>(installer ? std::move(*installer) : InstallerOptions::fromRunningBundle(appName_));
}

UpdateManager::~UpdateManager() = default;

QString UpdateManager::downloadTarget()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/navello-temp.tar.gz");
}

void UpdateManager::start(Completion completion)
{
    completion_ = std::move(completion);
    removingLeftovers_ = true;
    startDetached(removeLeftoversThenOffer(), LogSite::named(startSite));
    lspService_.setUpdateCallback([manager = QPointer<UpdateManager>(this)](const QString &version, const QString &distUrl) {
        if (manager)
            manager->announce(version, distUrl);
    });
}

void UpdateManager::checkForUpdate()
{
    startDetached(check());
}

void UpdateManager::announce(const QString &version, const QString &distUrl)
{
    if (version == currentVersion_)
        return;
    const std::optional<QUrl> from = updateAddress(distUrl);
    if (!from) {
        Logger::updateChecker().error(QStringLiteral("invalid update url"), LogSite::named(startSite));
        return;
    }
    // The start's removal takes whatever is at the download's path: a download begun before it
    // had ended could be removed once done.
    if (removingLeftovers_)
        heldOffers_.push_back({version, *from});
    else
        offer({version, *from});
}

void UpdateManager::offer(const Offer &announced)
{
    QMetaObject::invokeMethod(
        this,
        [this, announced, target = downloadTarget()] {
            windowController_.showNewVersion(announced.version, announced.from, target,
                                             [this](bool success, const QString &message) { downloadFinished(success, message); });
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> UpdateManager::removeLeftoversThenOffer()
{
    const QPointer<UpdateManager> guard(this);
    co_await removeLeftovers(installer_, downloadTarget());
    if (!guard)
        co_return;
    removingLeftovers_ = false;
    for (const Offer &held : std::exchange(heldOffers_, {}))
        offer(held);
}

void UpdateManager::downloadFinished(bool success, const QString &message)
{
    if (!success) {
        Logger::updateChecker().error(message, LogSite::named(startSite));
        startDetached(removeDownloadInBackground(downloadTarget()), LogSite::named(startSite));
        return;
    }
    completion_([installer = installer_, target = downloadTarget()] { return install(installer, target); });
}

QCoro::Task<void> UpdateManager::check()
{
    const QPointer<UpdateManager> guard(this);
    bool newer = false;
    try {
        newer = (co_await lspService_.checkUpdate(true)).result;
    } catch (const std::exception &error) {
        Logger::updateChecker().error(QStringLiteral("checkForUpdate：") + QString::fromUtf8(error.what()),
                                      LogSite::named("UpdateManager::checkForUpdate"));
        co_return;
    }
    // A newer version is announced through the update callback.
    if (newer || !guard)
        co_return;
    QMetaObject::invokeMethod(guard.data(), [manager = guard.data()] { manager->windowController_.showUpToDate(manager->currentVersion_); },
                              Qt::QueuedConnection);
}
