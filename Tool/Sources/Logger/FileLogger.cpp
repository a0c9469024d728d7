#include "FileLogger.h"

#include "FileLoggerImplementation.h"

void FileLogger::log(const QString &line) const
{
    FileLoggerImplementation::shared().appendLine(line);
}
