/*
 * Holds what the update window shows and the two actions its buttons run. The controller moves the
 * status from start through downloading to success or failure, and each change sets its fields
 * first and then emits the one signal that the changing properties share, so the window rereads
 * derived values such as the second button's text along with the stored ones.
 */
#include "UpdateWindowState.h"

#include <Platform/Bundle.h>

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace UpdateChecker {

namespace {
QString installText() { return QStringLiteral("安装新版本"); }
} // namespace

UpdateWindowState::UpdateWindowState(QObject *parent) : QObject(parent), buttonText_(installText()) {}

bool UpdateWindowState::mainButtonEnabled() const
{
    return status_ != InstallStatus::downloading && status_ != InstallStatus::downloadFailed;
}

QString UpdateWindowState::secondButtonText() const
{
    switch (status_) {
    case InstallStatus::start:
        return QStringLiteral("以后再说");
    case InstallStatus::downloadFailed:
        return QStringLiteral("关闭");
    case InstallStatus::downloading:
    case InstallStatus::downloadSuccess:
        break;
    }
    return {};
}

QString UpdateWindowState::logoSource() const
{
    const QString path = Platform::Bundle::main().resourcesPath() + QStringLiteral("/Logo.png");
    // A file that is no image is left out like a missing one.
    if (!QFileInfo::exists(path) || QImageReader(path).format().isEmpty())
        return {};
    return QUrl::fromLocalFile(path).toString();
}

// Puts the status back to start, so an offer after a failed download enables the main button
// again.
void UpdateWindowState::offer(const QString &version)
{
    version_ = version;
    hasNewVersion_ = true;
    status_ = InstallStatus::start;
    buttonText_ = installText();
    emit changed();
}

void UpdateWindowState::showUpToDate(const QString &version)
{
    hasNewVersion_ = false;
    version_ = version;
    emit changed();
}

void UpdateWindowState::applyProgress(const QString &percent)
{
    status_ = InstallStatus::downloading;
    downloadPercent_ = percent;
    // At "42%" the button reads "正在下载...42%".
    buttonText_ = QStringLiteral("正在下载...") + downloadPercent_;
    emit changed();
}

void UpdateWindowState::finishDownload(bool success)
{
    status_ = success ? InstallStatus::downloadSuccess : InstallStatus::downloadFailed;
    buttonText_ = success ? QStringLiteral("下载成功，关闭应用安装更新") : QStringLiteral("下载失败，检查网络后重试");
    emit changed();
}

void UpdateWindowState::pressOk()
{
    // Calling an empty std::function would throw, so a press before an action is set does nothing.
    if (onOk_)
        onOk_();
}

void UpdateWindowState::pressCancel()
{
    if (onCancel_)
        onCancel_();
}

QString UpdateWindowState::percentText(const DownloadProgress &progress)
{
    if (progress.totalUnitCount <= 0)
        return QStringLiteral("0%");
    // Dividing as doubles keeps the fraction: 1 of 3 gives "33%". Rounding can show "100%" a
    // little early, as with 996 of 1000.
    return QString::asprintf("%.0f%%", double(progress.completedUnitCount) / double(progress.totalUnitCount) * 100.0);
}

} // namespace UpdateChecker
