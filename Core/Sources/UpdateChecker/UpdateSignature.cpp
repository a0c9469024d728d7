/*
 * Checks a file against its signature text and a public key, and answers with the reason for the
 * first check that fails, or an empty string when all pass. The cheap checks on the library, the
 * key's layout and the signature's lines come first, so the whole file is read only when key and
 * signature fit each other. The second signature, over the first one and the trusted comment, is
 * checked last.
 */
#include "UpdateSignature.h"

#include <QFile>
#include <QList>

#include <sodium.h>

namespace {

constexpr qsizetype keyIdSize = 8;
constexpr qsizetype algorithmSize = 2;
// Both layouts start with the algorithm's 2 bytes and the key id's 8; then come 32 key bytes (42
// in all) or 64 signature bytes (74 in all).
constexpr qsizetype publicKeySize = algorithmSize + keyIdSize + crypto_sign_PUBLICKEYBYTES;
constexpr qsizetype signatureSize = algorithmSize + keyIdSize + crypto_sign_BYTES;
constexpr qsizetype readChunk = 1024 * 1024;

const QByteArray untrustedPrefix("untrusted comment: ");
const QByteArray trustedPrefix("trusted comment: ");

// Bad base64 gives an empty array, which the callers' size checks then refuse. Trimming takes off
// the '\r' that a file with Windows line ends leaves.
QByteArray fromBase64(const QByteArray &text)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

const unsigned char *bytes(const QByteArray &data, qsizetype offset = 0)
{
    return reinterpret_cast<const unsigned char *>(data.constData() + offset);
}

// The BLAKE2b-512 digest of the file, read in chunks; empty when it cannot be read.
QByteArray digestOf(QFile &file)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray chunk(readChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            return {};
        if (read == 0)
            break;
        crypto_generichash_update(&state, bytes(chunk), quint64(read));
    }
    QByteArray digest(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(digest.data()), size_t(digest.size()));
    return digest;
}

bool fileSignatureHolds(QFile &file, bool prehashed, const unsigned char *signature, const unsigned char *key)
{
    if (prehashed) {
        const QByteArray digest = digestOf(file);
        return !digest.isEmpty() && crypto_sign_verify_detached(signature, bytes(digest), quint64(digest.size()), key) == 0;
    }
    // The older form signs the file's own bytes, which the check needs as one block, so the file
    // is mapped rather than read into memory. An empty file cannot be mapped and is checked as a
    // message of length 0.
    const qint64 size = file.size();
    if (size == 0)
        return crypto_sign_verify_detached(signature, nullptr, 0, key) == 0;
    const uchar *mapped = file.map(0, size);
    return mapped && crypto_sign_verify_detached(signature, mapped, quint64(size), key) == 0;
}

} // namespace

QString UpdateSignature::problemWith(QFile &file, const QByteArray &signatureText, const QString &publicKey)
{
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        return QStringLiteral("the signature library cannot start");
    const QByteArray key = fromBase64(publicKey.toLatin1());
    if (key.size() != publicKeySize || !key.startsWith("Ed"))
        return QStringLiteral("the public key is not a signing key");

    // The lines are the untrusted comment, the signature, the trusted comment and the second
    // signature. A final newline adds an empty fifth entry, so more than four are accepted.
    const QList<QByteArray> lines = signatureText.split('\n');
    if (lines.size() < 4 || !lines[0].startsWith(untrustedPrefix) || !lines[2].startsWith(trustedPrefix))
        return QStringLiteral("the signature file is malformed");
    const QByteArray signature = fromBase64(lines[1]);
    const QByteArray globalSignature = fromBase64(lines[3]);
    if (signature.size() != signatureSize || globalSignature.size() != crypto_sign_BYTES)
        return QStringLiteral("the signature file is malformed");
    const QByteArray algorithm = signature.left(algorithmSize);
    if (algorithm != "ED" && algorithm != "Ed")
        return QStringLiteral("the signature's algorithm is unknown");
    // The id only tells which key was used, for a clearer message; the signature checks below are
    // the proof.
    if (signature.mid(algorithmSize, keyIdSize) != key.mid(algorithmSize, keyIdSize))
        return QStringLiteral("the file is signed with another key");

    const unsigned char *keyBytes = bytes(key, algorithmSize + keyIdSize);
    const unsigned char *signatureBytes = bytes(signature, algorithmSize + keyIdSize);
    // The digest reads from the current position, so an earlier read would otherwise leave part of
    // the file out.
    if (!file.seek(0))
        return QStringLiteral("the file cannot be read: ") + file.errorString();
    if (!fileSignatureHolds(file, algorithm == "ED", signatureBytes, keyBytes))
        return QStringLiteral("the file's signature does not hold");

    // The signed message is the 64 signature bytes without algorithm and id, followed directly by
    // the comment's text without its prefix.
    const QByteArray trusted = signature.mid(algorithmSize + keyIdSize) + lines[2].mid(trustedPrefix.size()).chopped(lines[2].endsWith('\r') ? 1 : 0);
    if (crypto_sign_verify_detached(bytes(globalSignature), bytes(trusted), quint64(trusted.size()), keyBytes) != 0)
        return QStringLiteral("the trusted comment's signature does not hold");
    return {};
}
