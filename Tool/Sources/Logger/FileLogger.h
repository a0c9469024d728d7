#pragma once

#include <QString>

// Appends text to the product's rotating log file. Every FileLogger of a process writes
// through the one FileLoggerImplementation::shared().
class FileLogger
{
public:
    // Returns at once; the text reaches the file in the background.
    void log(const QString &text) const;
};
