#pragma once

#include <Platform/LogText.h>

// Appends lines to the product's rotating log file. Every FileLogger of a process writes
// through the one FileLoggerImplementation::shared().
class FileLogger
{
public:
    // Ends the line with a line feed unless it already ends with one. Returns at once; the line
    // reaches the file in the background.
    void log(const Platform::LogText &line) const;
};
