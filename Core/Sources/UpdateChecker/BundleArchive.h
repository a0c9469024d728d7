#pragma once

#include "ExtractionLimits.h"

#include <QString>

class QFile;

// Reads an update archive (tar, gzip-compressed) into a folder, refusing any entry that could
// write outside it or make something other than files, folders and links: an absolute path, a
// ".." component, a symbolic link that is absolute or leads out of the folder's entry it is in
// (the bundle) once the links on its way are followed, a hard link whose target is such a path, and devices, pipes and
// sockets; and refusing an archive that unpacks to more than the limits allow. Modes are kept
// without set-user-ID, set-group-ID and sticky bits or write access for others, and folders
// always open to their owner. A refused archive may have been written in part: the caller
// removes the folder.
class BundleArchive
{
public:
    // Why the open archive was not read whole: empty when every entry is in the folder. Reads
    // the file from its start. Blocks on the files; call it off the event loop's thread.
    static QString extract(QFile &archive, const QString &folder, const ExtractionLimits &limits = {});

    // Whether a path inside the archive stays inside the folder it is read into.
    static bool staysInside(const QString &entryPath);

    BundleArchive() = delete;
};
