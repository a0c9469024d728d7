#include "BundleImage.h"

#include <Platform/Bundle.h>

#include <QDir>
#include <QImageReader>
#include <QUrl>

QString BundleImage::address(const QString &name)
{
    const QString path = QDir(Platform::Bundle::main().resourcesPath()).filePath(name + QStringLiteral(".png"));
    QImageReader reader(path, "png");
    if (!reader.canRead() || reader.size().isEmpty())
        return {};
    return QUrl::fromLocalFile(path).toString();
}
