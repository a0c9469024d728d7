#pragma once

#include <QString>

class FileManager
{
public:
    FileManager() = delete;

    // True when something exists at the path and it is a folder (a link to a folder counts).
    static bool directoryExists(const QString &path);
};
