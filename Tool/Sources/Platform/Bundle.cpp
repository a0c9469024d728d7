/*
 * Derives a bundle's standard paths by appending to one folder, and reads its Info.plist. The main
 * bundle is worked out anew on each call, from the override when one is set and else from the
 * executable's location. The override is the only state shared between bundles, guarded by
 * overrideMutex.
 */
#include "Bundle.h"

#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace Platform {

namespace {

QMutex overrideMutex;
QString overridePath;

QString executablePath()
{
    // applicationFilePath() needs an application object; before there is one, the link in /proc is
    // resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString bundleOfExecutable(const QString &executable)
{
    const QDir folder = QFileInfo(executable).absoluteDir();
    QDir contents = folder;
    const QString folderName = folder.dirName();
    // cdUp() moves contents itself, so the name tested after it is the parent's:
    // /x/A.app/Contents/MacOS/tool gives /x/A.app, while /usr/bin/tool gives /usr/bin.
    if ((folderName == u"MacOS" || folderName == u"Applications") && contents.cdUp() && contents.dirName() == u"Contents") {
        QDir bundle = contents;
        bundle.cdUp();
        return bundle.absolutePath();
    }
    return folder.absolutePath();
}

} // namespace

Bundle::Bundle(QString bundlePath) : path_(std::move(bundlePath)) {}

Bundle Bundle::main()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (!overridePath.isEmpty())
            return Bundle(overridePath);
    }
    return Bundle(bundleOfExecutable(executablePath()));
}

void Bundle::setMainBundlePath(const QString &bundlePath)
{
    QMutexLocker lock(&overrideMutex);
    overridePath = bundlePath;
}

QString Bundle::contentsPath() const
{
    return path_ + QStringLiteral("/Contents");
}

QString Bundle::resourcesPath() const
{
    return contentsPath() + QStringLiteral("/Resources");
}

QString Bundle::infoPlistPath() const
{
    return contentsPath() + QStringLiteral("/Info.plist");
}

QVariantMap Bundle::infoDictionary() const
{
    const std::optional<QVariant> info = PropertyList::readFile(infoPlistPath());
    // A property list may also hold an array or a string at its top.
    if (!info || info->typeId() != QMetaType::QVariantMap)
        return {};
    return info->toMap();
}

} // namespace Platform
