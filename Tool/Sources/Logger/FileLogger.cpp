/*
 * Passes lines on to the process-wide writer, holding no state itself.
 */
#include "FileLogger.h"

#include "FileLoggerImplementation.h"

void FileLogger::log(const Platform::LogText &line) const
{
    FileLoggerImplementation::shared().appendLine(line);
}
