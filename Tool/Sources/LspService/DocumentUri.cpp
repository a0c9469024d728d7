/*
 * Decodes the path, so "/a%20b.c" becomes "/a b.c" after the scheme.
 */
#include "DocumentUri.h"

QString documentUri(const QUrl &fileURL)
{
    return QStringLiteral("file://") + fileURL.path(QUrl::FullyDecoded);
}
