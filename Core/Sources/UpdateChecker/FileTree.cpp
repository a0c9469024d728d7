#include "FileTree.h"

#include <QFile>

#include <filesystem>
#include <system_error>

bool removeTree(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), error);
    return !error;
}
