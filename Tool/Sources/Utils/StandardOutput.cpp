/*
 * Text and line end go out in one fputs call.
 */
#include "StandardOutput.h"

#include <cstdio>

void StandardOutput::printLine(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}
