#pragma once

#include <QString>

// Failures that have no caller to go to are written as lines on standard output, where a
// developer running the program sees them at once.
class StandardOutput
{
public:
    StandardOutput() = delete;

    // Writes the text as UTF-8 with a line end and flushes, so the line is out even if the
    // process dies next.
    static void printLine(const QString &line);
};
