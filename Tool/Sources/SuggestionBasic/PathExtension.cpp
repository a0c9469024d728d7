/*
 * Takes the extension from the last path component once trailing slashes are dropped:
 * "/a/b.tar.gz/" gives "gz", "/.profile" gives "profile".
 */
#include "PathExtension.h"

#include <QStringView>

QString pathExtension(const QUrl &url)
{
    const QString fullPath = url.path();
    QStringView path(fullPath);
    while (path.endsWith(u'/'))
        path.chop(1);
    const QStringView fileName = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.sliced(dot + 1).toString();
}
