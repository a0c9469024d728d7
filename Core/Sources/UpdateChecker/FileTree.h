#pragma once

#include <QString>

// Removes a file, a link (not what it points to) or a folder with everything below it; true
// when nothing is left at the path. Blocks on the files; call it off the event loop's thread.
bool removeTree(const QString &path);
