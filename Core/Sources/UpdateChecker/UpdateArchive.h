#pragma once

#include "ExtractionLimits.h"
#include "MadeName.h"

#include <QFile>
#include <QString>

// A downloaded update archive, opened once: its signature is checked on the open file and the
// extraction reads that same open file, so whatever is put at the path after the check is never
// read. Blocks on the files; use it off the event loop's thread.
class UpdateArchive
{
public:
    // The private folder the archive was read into, or empty with the reason.
    struct Extraction
    {
        QString folder;
        QString problem;
    };

    // How every folder `extract` makes is named.
    static MadeName stagingFolderName();

    explicit UpdateArchive(const QString &path);

    // Why the archive is not signed by the key, against the signature file: empty when it is.
    QString verify(const QString &signaturePath, const QString &publicKey);
    // Reads the archive that `verify` found signed into a new private folder in the temporary
    // folder; refused until then. Nothing is left behind when it fails.
    Extraction extract(const ExtractionLimits &limits);

    // Verifies and extracts the archive at the path.
    static Extraction stage(const QString &path, const QString &signaturePath, const QString &publicKey, const ExtractionLimits &limits);

private:
    QFile file_;
    bool verified_ = false;
};
