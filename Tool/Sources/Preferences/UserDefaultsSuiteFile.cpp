#include "UserDefaultsSuiteFile.h"

#include <Logger/Logger.h>
#include <Platform/PropertyList.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

UserDefaultsSuiteFile::Signature signatureOf(const struct stat &status)
{
    return {true, status.st_dev, status.st_ino, qint64(status.st_size), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)};
}

} // namespace

UserDefaultsSuiteFile::UserDefaultsSuiteFile(QString path, std::chrono::milliseconds lockTimeout)
    : path_(std::move(path)), lockTimeout_(lockTimeout)
{
}

void UserDefaultsSuiteFile::ensureFolder() const
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (QFileInfo::exists(folder))
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) && !QFileInfo(folder).isDir())
        Logger::service().error(QStringLiteral("Could not create the settings folder %1").arg(folder));
}

UserDefaultsSuiteFile::Signature UserDefaultsSuiteFile::signature() const
{
    struct stat status {};
    if (::stat(QFile::encodeName(path_).constData(), &status) != 0)
        return {};
    return signatureOf(status);
}

UserDefaultsSuiteFile::Snapshot UserDefaultsSuiteFile::read() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {Signature(), QVariantMap()};
    // The signature of the very file that is read, whatever replaces the path meanwhile.
    struct stat status {};
    const Signature signature = ::fstat(file.handle(), &status) == 0 ? signatureOf(status) : Signature();
    const std::optional<QVariant> content = Platform::PropertyList::fromXml(file.readAll());
    if (!content || content->typeId() != QMetaType::QVariantMap)
        return {signature, std::nullopt};
    return {signature, content->toMap()};
}

UserDefaultsSuiteFile::Update UserDefaultsSuiteFile::update(const std::function<bool(QVariantMap &)> &change, const QVariantMap &fallback) const
{
    ensureFolder();
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!acquire(lock)) {
        Logger::service().error(QStringLiteral("Could not lock the settings file %1; the change is kept in memory only").arg(path_));
        QVariantMap values = fallback;
        change(values);
        return {values, Signature(), false};
    }
    Snapshot current = read();
    if (!current.values) {
        Logger::service().error(QStringLiteral("The settings file %1 is not a property list; it is rewritten from the settings in memory").arg(path_));
        current.values = fallback;
    }
    QVariantMap values = std::move(*current.values);
    if (!change(values))
        return {values, current.signature, true};
    if (!write(values))
        return {values, Signature(), false};
    return {values, signature(), true};
}

bool UserDefaultsSuiteFile::acquire(QLockFile &lock) const
{
    // QLockFile's own waiting sleeps 100 ms and more between attempts, far longer than a writer
    // holds this lock; short naps hand it over as soon as it is free.
    QDeadlineTimer deadline(lockTimeout_);
    std::chrono::milliseconds nap(1);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(nap.count()));
        nap = std::min(nap * 2, std::chrono::milliseconds(16));
    }
    return true;
}

bool UserDefaultsSuiteFile::write(const QVariantMap &values) const
{
    const std::optional<QByteArray> xml = Platform::PropertyList::toXml(values);
    QSaveFile file(path_);
    if (xml && file.open(QIODevice::WriteOnly) && file.setPermissions(ownerReadWrite) && file.write(*xml) == xml->size() && file.commit())
        return true;
    Logger::service().error(QStringLiteral("Could not write the settings file %1: %2").arg(path_, file.errorString()));
    return false;
}
