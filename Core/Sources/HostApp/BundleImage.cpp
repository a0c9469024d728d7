#include "BundleImage.h"

#include <Platform/Bundle.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

QString BundleImage::address(const QString &name)
{
    const QString path = QDir(Platform::Bundle::main().resourcesPath()).filePath(name + QStringLiteral(".png"));
    // A reader of a missing file tries every image format plugin's suffixes, loading them all.
    if (!QFileInfo::exists(path))
        return {};
    QImageReader reader(path, "png");
    if (!reader.canRead() || reader.size().isEmpty())
        return {};
    return QUrl::fromLocalFile(path).toString();
}
