#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// The signature of an update archive, in the format of the minisign tool: an Ed25519 signature
// of the file (of its BLAKE2b-512 digest in the prehashed form, "ED"; of the file itself in the
// older form, "Ed") and a second signature over the first and the trusted comment, both by the
// key whose base64 form the Info.plist carries.
class UpdateSignature
{
public:
    // Why the open file is not signed by the key: empty when both signatures hold. Reads the
    // whole file from its start; call it off the event loop's thread.
    static QString problemWith(QFile &file, const QByteArray &signatureText, const QString &publicKey);

    UpdateSignature() = delete;
};
