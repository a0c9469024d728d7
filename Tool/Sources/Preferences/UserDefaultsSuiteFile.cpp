/*
 * Reads and replaces one property-list file that several processes share, without keeping its
 * content here. The caller holds the last content and signature it saw; update() takes the lock,
 * rereads the file if its signature has moved on, lays the caller's changes over it and has
 * write() put a finished copy in place by rename. Readers take no lock: each rename swaps in a
 * whole file, so read() does not meet a half-written one. signature() is the cheap test of whether
 * a reread is needed.
 */
#include "UserDefaultsSuiteFile.h"

#include <Logger/Logger.h>
#include <Platform/PropertyList.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file renamed into place has another inode than the one it replaces, so the two versions differ
// here even with equal size and time.
UserDefaultsSuiteFile::Signature signatureOf(const struct stat &status)
{
    return {true, status.st_dev, status.st_ino, qint64(status.st_size), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)};
}

// Errors that say nothing about what stands at the path: it is left alone and tried again later.
bool isPassing(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO || error == EINTR || error == EAGAIN;
}

// Tries at least once, so an expired deadline, as in a store that must not wait, still gets a free
// lock. Naps run 1, 2, 4, 8, then 16 ms, cut to the time left; an error other than the lock being
// held ends the attempt at once.
bool acquire(QLockFile &lock, QDeadlineTimer deadline)
{
    // QLockFile's own waiting sleeps 100 ms and more between attempts, far longer than a writer
    // holds this lock; short naps hand it over as soon as it is free.
    std::chrono::milliseconds nap(1);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(nap.count(), std::max<qint64>(deadline.remainingTime(), 1))));
        nap = std::min(nap * 2, std::chrono::milliseconds(16));
    }
    return true;
}

} // namespace

UserDefaultsSuiteFile::UserDefaultsSuiteFile(QString path) : path_(std::move(path)) {}

void UserDefaultsSuiteFile::ensureFolder() const
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (QFileInfo::exists(folder))
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // Only the last folder is made owner-only; its parents get the usual permissions. mkdir also
    // fails when another process has just made the folder, hence the second look before reporting.
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) && !QFileInfo(folder).isDir())
        Logger::service().error(QStringLiteral("Could not create the settings folder %1").arg(folder));
}

UserDefaultsSuiteFile::Signature UserDefaultsSuiteFile::signature() const
{
    // lstat describes a link itself, so a link put in the file's place shows as a new version. A
    // failure of any kind reads as no file.
    struct stat status {};
    if (::lstat(QFile::encodeName(path_).constData(), &status) != 0)
        return {};
    return signatureOf(status);
}

UserDefaultsSuiteFile::Snapshot UserDefaultsSuiteFile::read() const
{
    // Not through a link, and without waiting on a pipe standing at the path.
    const int descriptor = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        const int error = errno;
        // A missing file counts as an empty dictionary, not as a failure, so a new suite starts
        // without an error.
        if (error == ENOENT)
            return {Signature(), QVariantMap(), QString()};
        if (error == ELOOP)
            return {signature(), std::nullopt, QStringLiteral("it is a symbolic link")};
        return {signature(), std::nullopt, qt_error_string(error), isPassing(error)};
    }
    QFile file;
    file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // The signature of the very file that is read, whatever replaces the path meanwhile.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {Signature(), std::nullopt, qt_error_string(errno), true};
    const Signature signature = signatureOf(status);
    if (!S_ISREG(status.st_mode))
        return {signature, std::nullopt, S_ISDIR(status.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is no regular file")};
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {signature, std::nullopt, file.errorString(), true};
    const std::optional<QVariant> values = Platform::PropertyList::fromData(content);
    if (!values || values->typeId() != QMetaType::QVariantMap)
        return {signature, std::nullopt, QStringLiteral("it is no property-list dictionary")};
    return {signature, values->toMap(), QString()};
}

UserDefaultsSuiteFile::Update UserDefaultsSuiteFile::update(const QVariantMap &known, const Signature &knownSignature,
                                                            const SettingsChanges &changes, QDeadlineTimer lockDeadline) const
{
    ensureFolder();
    // Held until this function returns. Comparing, merging and renaming under one lock keeps two
    // writers from starting at the same version, where the later rename would drop the other's
    // change.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!acquire(lock, lockDeadline)) {
        if (lock.error() == QLockFile::LockFailedError)
            return {Outcome::locked, {}, {}, false, QStringLiteral("it is locked by another process")};
        return {Outcome::failed, {}, {}, false, QStringLiteral("its lock file cannot be created")};
    }
    Signature current = signature();
    QVariantMap values = known;
    bool reread = false;
    QString unreadable;
    if (current != knownSignature) {
        Snapshot snapshot = read();
        if (snapshot.passing)
            return {Outcome::failed, {}, {}, false, snapshot.problem};
        if (snapshot.values) {
            // Suppose the caller knows A=1 and sets B=2 while another process has stored A=5: the
            // reread gives A=5 and the result is A=5, B=2. Writing from known alone would bring
            // A=1 back.
            values = std::move(*snapshot.values);
            current = snapshot.signature;
            reread = true;
        } else {
            // values stays the caller's last known content, which becomes the replacement; a
            // non-empty reason also makes write() move the old file aside.
            unreadable = snapshot.problem;
        }
    }
    // With nothing to change, the file keeps its version, so other processes have nothing to take
    // in. An unreadable file is replaced even then.
    if (!applyChanges(values, changes) && unreadable.isEmpty())
        return {Outcome::stored, values, current, reread, QString()};
    if (const std::optional<QString> problem = write(values, unreadable))
        return {Outcome::failed, {}, {}, false, *problem};
    return {Outcome::stored, values, signature(), reread, QString()};
}

std::optional<QString> UserDefaultsSuiteFile::keepAside() const
{
    const QString base = path_ + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = base;
    // Nothing else moves files aside while the lock is held, so a free name stays free.
    struct stat status {};
    // A second file within the same second gets -2, the next -3.
    for (int number = 2; ::lstat(QFile::encodeName(target).constData(), &status) == 0; ++number)
        target = base + u'-' + QString::number(number);
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
        return std::nullopt;
    return target;
}

std::optional<QString> UserDefaultsSuiteFile::write(const QVariantMap &values, const QString &unreadable) const
{
    const std::optional<QByteArray> document = Platform::PropertyList::toData(values);
    if (!document)
        return QStringLiteral("the settings have no property-list form");
    // A settings file its owner made read-only stays as it is.
    const QByteArray target = QFile::encodeName(path_);
    struct stat status {};
    // rename() needs write permission on the folder, not on the file it replaces, so without this
    // test a read-only file would be replaced.
    if (::lstat(target.constData(), &status) == 0 && S_ISREG(status.st_mode) && ::access(target.constData(), W_OK) != 0)
        return QStringLiteral("it is read-only");
    // Created owner-only; renaming it over the path replaces a link rather than what it points to.
    QTemporaryFile file(path_ + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    // flush() hands QFile's buffer to the system; without it the fdatasync() below could miss the
    // tail, and the rename could expose content that is not yet on disk.
    if (file.write(*document) != document->size() || !file.flush())
        return file.errorString();
    if (::fdatasync(file.handle()) != 0)
        return qt_error_string(errno);
    // Moved aside only once its replacement is ready, so that little can leave the path empty.
    if (!unreadable.isEmpty()) {
        const std::optional<QString> kept = keepAside();
        if (!kept)
            return QStringLiteral("it cannot be read (%1) and cannot be kept beside").arg(unreadable);
        Logger::service().error(QStringLiteral("The settings file %1 could not be read (%2); it is kept as %3, and the settings in memory replace it")
                                    .arg(path_, unreadable, *kept));
    }
    if (::rename(QFile::encodeName(file.fileName()).constData(), target.constData()) != 0)
        return qt_error_string(errno);
    // The temporary name is gone after the rename, so its removal is called off. The earlier
    // returns leave it on, which deletes the unused copy.
    file.setAutoRemove(false);
    return std::nullopt;
}
