/*
 * Maps a notification kind to its protocol method text, with the enum value as index into a fixed
 * table.
 */
#include "ClientNotification.h"

#include <array>

QString ClientNotification::methodOf(Kind kind)
{
    // In the order of Kind.
    static constexpr std::array<const char *, kindCount> methods{
        "textDocument/didOpen",
        "textDocument/didChange",
        "textDocument/didClose",
        "textDocument/willSave",
        "textDocument/didSave",
        "$/cancelRequest",
        "$/setTrace",
        "workspace/didChangeWatchedFiles",
        "window/workDoneProgress/cancel",
        "workspace/didChangeWorkspaceFolders",
        "workspace/didChangeConfiguration",
        "workspace/didCreateFiles",
        "workspace/didRenameFiles",
        "workspace/didDeleteFiles",
        "initialized",
        "exit",
    };
    // A table one entry short would still compile and give the last kind a null string; an index
    // past the end throws std::out_of_range.
    return QString::fromLatin1(methods.at(size_t(kind)));
}
