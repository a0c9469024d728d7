#include "BundleSwap.h"

#include "FileTree.h"
#include "MadeName.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <filesystem>
#include <system_error>

namespace {

const QLatin1String stagedMark(".new-");
const QLatin1String asideMark(".old-");

// What a swap sets beside the bundle is named after it: "<bundle name><mark><id>".
MadeName siblingName(const QString &app, QLatin1String mark)
{
    return {app + mark, 8};
}

QString uniqueSibling(const QString &appPath, QLatin1String mark)
{
    return siblingName(appPath, mark).unique();
}

// The folders beside the bundle that a swap named with the mark.
QFileInfoList siblings(const QString &appPath, QLatin1String mark)
{
    const QFileInfo app(appPath);
    return siblingName(app.fileName(), mark).foldersIn(app.path());
}

bool existsOrIsLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The target as the link states it, not where it resolves to.
QString linkTarget(const QString &link)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(QFile::encodeName(link).toStdString(), error);
    return QFile::decodeName(QByteArray::fromStdString(target.native()));
}

// What a tree holds, entry by entry: kind, mode, size or link target. Equal listings mean a
// complete copy.
QMap<QString, QString> listing(const QString &root)
{
    QMap<QString, QString> entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        const QString mode = QString::number(uint(info.permissions()), 16);
        QString description;
        if (info.isSymLink())
            description = QStringLiteral("link ") + linkTarget(info.filePath());
        else if (info.isDir())
            description = QStringLiteral("folder ") + mode;
        else
            description = QStringLiteral("file %1 %2").arg(mode).arg(info.size());
        entries.insert(QDir(root).relativeFilePath(info.filePath()), description);
    }
    return entries;
}

} // namespace

BundleSwap::BundleSwap(QString appPath, MoveFolder moveFolder) : appPath_(std::move(appPath)), moveFolder_(std::move(moveFolder)) {}

QString BundleSwap::stage(const QString &newBundle)
{
    staged_ = uniqueSibling(appPath_, stagedMark);
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(newBundle).toStdString(), QFile::encodeName(staged_).toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    QString problem;
    if (error)
        problem = QString::fromStdString(error.message());
    else if (listing(staged_) != listing(newBundle))
        problem = QStringLiteral("the copy of the new bundle is incomplete");
    if (!problem.isEmpty()) {
        removeTree(staged_);
        staged_.clear();
    }
    return problem;
}

QString BundleSwap::swapIn()
{
    hadInstalledBundle_ = existsOrIsLink(appPath_);
    if (hadInstalledBundle_) {
        aside_ = uniqueSibling(appPath_, asideMark);
        if (!moveFolder_(appPath_, aside_))
            return QStringLiteral("the installed bundle cannot be moved aside");
        oldAside_ = true;
    }
    if (!moveFolder_(staged_, appPath_)) {
        if (hadInstalledBundle_ && moveFolder_(aside_, appPath_))
            oldAside_ = false;
        return QStringLiteral("the new bundle cannot be moved into place");
    }
    swapped_ = true;
    return {};
}

bool BundleSwap::swapBack()
{
    if (!hadInstalledBundle_ || !moveFolder_(appPath_, staged_))
        return false;
    swapped_ = false;
    if (moveFolder_(aside_, appPath_))
        oldAside_ = false;
    return !oldAside_;
}

void BundleSwap::commit()
{
    committed_ = true;
}

QStringList BundleSwap::removeLeftovers()
{
    QStringList left;
    // Until the new bundle is known to start, the old one is the product, wherever it is.
    for (const QString &path : {staged_, committed_ ? aside_ : QString()}) {
        if (!path.isEmpty() && existsOrIsLink(path) && !removeTree(path))
            left.append(path);
    }
    return left;
}

BundleSwap::Restoration BundleSwap::restoreStranded(const QString &runningBundle)
{
    const QFileInfo running(runningBundle);
    if (runningBundle == appPath_ || installedPathOf(runningBundle) != appPath_ || !running.isDir() || running.isSymLink())
        return {};
    // Whatever is in its place never started: the product would run from there otherwise. It
    // goes aside as a staged copy, a leftover.
    if (existsOrIsLink(appPath_) && !moveFolder_(appPath_, uniqueSibling(appPath_, stagedMark)))
        return {runningBundle, false};
    return {runningBundle, moveFolder_(runningBundle, appPath_)};
}

QStringList BundleSwap::leftoversBeside(const QString &appPath)
{
    QStringList found;
    for (const QFileInfo &staged : siblings(appPath, stagedMark))
        found.append(staged.filePath());
    // An old bundle is a leftover only beside an installed one: alone, it is the product.
    if (existsOrIsLink(appPath)) {
        for (const QFileInfo &old : siblings(appPath, asideMark))
            found.append(old.filePath());
    }
    return found;
}

QString BundleSwap::installedPathOf(const QString &bundlePath)
{
    const QString name = QFileInfo(bundlePath).fileName();
    const QString installedName = name.left(name.lastIndexOf(asideMark));
    const bool setAside = installedName.size() < name.size() && installedName.endsWith(QLatin1String(".app"))
                          && siblingName(installedName, asideMark).matches(name);
    return setAside ? bundlePath.chopped(name.size() - installedName.size()) : bundlePath;
}
