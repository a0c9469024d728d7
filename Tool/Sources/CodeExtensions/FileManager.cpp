/*
 * Tells whether a path names an existing folder, asking afresh each call.
 */
#include "FileManager.h"

#include <QFileInfo>

bool FileManager::directoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
