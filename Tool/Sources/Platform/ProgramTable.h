#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The external programs the product starts by an explicit path.
enum class ExternalProgram {
    launchctl, // registers and removes launch agents
    pluginkit, // the editor-extension registry
    osascript, // scripts other applications (quitting the editor)
    open,      // opens files and applications with their handler
    xdgOpen,   // opens an address with the desktop's handler, where no desktop portal does
};

// One table of the paths those programs are started from. macOS has each at its fixed place;
// on Linux a program runs only where this repository provides a stand-in for it or the desktop
// provides it (xdg-open, found on PATH when asked for), and the others have no path, so their
// callers take the product's own failure path instead of running whatever happens to carry the
// name.
class ProgramTable
{
public:
    // The program's path, or empty where this system has no counterpart.
    static QString path(ExternalProgram program);

    // Points a program at another path (tests point entries at small scripts); an empty path
    // means that the program is missing here, and nullopt restores the system's entry.
    static void setPath(ExternalProgram program, std::optional<QString> path);
};

} // namespace Platform
