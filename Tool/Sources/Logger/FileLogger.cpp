#include "FileLogger.h"

void FileLogger::log(const QString &) const
{
}
