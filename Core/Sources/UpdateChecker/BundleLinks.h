#pragma once

#include <QString>

// The links of an extracted bundle, judged by where they really lead: a path is followed as the
// system follows it, each component that is a symbolic link replaced by its target, so ".."
// leaves the folder the path has really reached rather than the one its text names. Blocks on
// the files; call it off the event loop's thread.
class BundleLinks
{
public:
    // Whether the path, relative to the folder (a path without links of its own), leads to a
    // place inside it. An absolute link leads out, and so does a path through more links than
    // the system would follow.
    static bool leadsInside(const QString &folder, const QString &path);
    // Why a symbolic link below the folder is not kept: empty when every one leads inside the
    // entry of the folder it belongs to (the bundle), or, at the top, inside the folder.
    static QString problemIn(const QString &folder);

    BundleLinks() = delete;
};
