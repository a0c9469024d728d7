/*
 * Checks a downloaded archive's signature and unpacks it into a fresh temporary folder. One open
 * file serves both steps and verified_ links them: extraction is refused until a check has
 * succeeded. Failures are reported as text, with an empty text meaning success.
 */
#include "UpdateArchive.h"

#include "BundleArchive.h"
#include "FileTree.h"
#include "UpdateSignature.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// A signature file is four short lines; anything much longer is no signature.
constexpr qint64 signatureSizeLimit = 64 * 1024;

} // namespace

MadeName UpdateArchive::stagingFolderName()
{
    // Six matches the run of X's that QTemporaryDir replaces; with fewer it would append an ending
    // of its own and the folder would no longer match this form.
    return {QStringLiteral("navello-update-"), 6};
}

UpdateArchive::UpdateArchive(const QString &path) : file_(path) {}

QString UpdateArchive::verify(const QString &signaturePath, const QString &publicKey)
{
    if (publicKey.isEmpty())
        return QStringLiteral("no key to check updates with");
    QFile signatureFile(signaturePath);
    if (!signatureFile.open(QIODevice::ReadOnly))
        return QStringLiteral("no signature: ") + signatureFile.errorString();
    const QByteArray signature = signatureFile.read(signatureSizeLimit);
    // A repeated check keeps using the file opened first.
    if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
        return QStringLiteral("the archive cannot be opened: ") + file_.errorString();
    const QString problem = UpdateSignature::problemWith(file_, signature, publicKey);
    verified_ = problem.isEmpty();
    return problem;
}

UpdateArchive::Extraction UpdateArchive::extract(const ExtractionLimits &limits)
{
    if (!verified_)
        return {{}, QStringLiteral("the archive is not verified")};
    QTemporaryDir folder(QDir::tempPath() + u'/' + stagingFolderName().temporaryTemplate());
    if (!folder.isValid())
        return {{}, folder.errorString()};
    // The caller receives the path, so the folder must outlive this object; from here on a failure
    // has to remove it explicitly.
    folder.setAutoRemove(false);
    if (QString problem = BundleArchive::extract(file_, folder.path(), limits); !problem.isEmpty()) {
        removeTree(folder.path());
        return {{}, problem};
    }
    return {folder.path(), {}};
}

UpdateArchive::Extraction UpdateArchive::stage(const QString &path, const QString &signaturePath, const QString &publicKey,
                                               const ExtractionLimits &limits)
{
    UpdateArchive archive(path);
    if (QString problem = archive.verify(signaturePath, publicKey); !problem.isEmpty())
        return {{}, problem};
    return archive.extract(limits);
}
