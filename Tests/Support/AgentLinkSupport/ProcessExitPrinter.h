#pragma once

#include <LspService/LanguageServer/ProcessExit.h>

#include <ostream>

// How GoogleTest shows a ProcessExit in a failure.
inline void PrintTo(const ProcessExit &exit, std::ostream *out)
{
    *out << "exit code " << exit.exitCode << (exit.crashed ? ", crashed" : "");
}
