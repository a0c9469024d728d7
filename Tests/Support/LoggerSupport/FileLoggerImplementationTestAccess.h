#pragma once

#include <Logger/FileLoggerImplementation.h>

#include <QString>

// What tests and benchmarks read inside a log writer that its callers never need: the path of
// the live file it appends to.
struct FileLoggerImplementationTestAccess
{
    static QString logFilePath(const FileLoggerImplementation &writer) { return writer.logFilePath_; }
};
