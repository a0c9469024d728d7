#include "UserDefaults.h"

#include <Logger/Logger.h>
#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>
#include <Platform/UserDirectories.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <cmath>

namespace {

// Equal in type and value, recursively: QVariant's own comparison takes true for 1 and 1.0 for
// 1, but a Boolean reader and an integer reader see those differently.
bool sameObject(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap left = a.toMap(), right = b.toMap();
        if (left.size() != right.size())
            return false;
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            const auto other = right.constFind(it.key());
            if (other == right.cend() || !sameObject(*it, *other))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList left = a.toList(), right = b.toList();
        return std::equal(left.cbegin(), left.cend(), right.cbegin(), right.cend(), sameObject);
    }
    case QMetaType::Double:
        return a.toDouble() == b.toDouble() || (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
    default:
        return a == b;
    }
}

// The object exactly as the file gives it back (integers as 64-bit, lists as QVariantList, dates
// in UTC to the second), so memory and file never disagree; nothing for a non-plist value.
std::optional<QVariant> asStored(const QVariant &value)
{
    const std::optional<QByteArray> xml = Platform::PropertyList::toXml(value);
    return xml ? Platform::PropertyList::fromXml(*xml) : std::nullopt;
}

bool isRefusedSuiteName(const QString &name, const QString &standardName)
{
    return name.isEmpty() || name == u"NSGlobalDomain" || name == standardName || name == u"." || name == u".."
        || name.contains(u'/') || name.contains(QChar(0));
}

QString standardSuiteName()
{
    const QVariant identifier = Platform::Bundle::main().infoDictionary().value(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() == QMetaType::QString && !identifier.toString().isEmpty())
        return identifier.toString();
    const QString application = QCoreApplication::applicationName();
    return application.isEmpty() ? QStringLiteral("standard") : application;
}

// One object per suite file and process, so that every observer in the process hears every
// write made in it.
struct Registry
{
    QMutex mutex;
    QHash<QString, std::weak_ptr<UserDefaults>> suites;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

UserDefaults::UserDefaults(QString suiteName, QString filePath) : suiteName_(std::move(suiteName)), file_(std::move(filePath))
{
    file_.ensureFolder();
    const UserDefaultsSuiteFile::Snapshot snapshot = file_.read();
    if (!snapshot.values)
        Logger::service().error(QStringLiteral("The settings file %1 is not a property list; its settings read as defaults").arg(file_.path()));
    values_ = snapshot.values.value_or(QVariantMap());
    signature_ = snapshot.signature;
}

UserDefaults::~UserDefaults() = default;

std::shared_ptr<UserDefaults> UserDefaults::suiteNamed(const QString &suiteName)
{
    if (isRefusedSuiteName(suiteName, standardSuiteName()))
        return nullptr;
    return open(suiteName);
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    return open(standardSuiteName());
}

std::shared_ptr<UserDefaults> UserDefaults::open(const QString &suiteName)
{
    const QString path = Platform::configHome() + u'/' + suiteName + QStringLiteral(".plist");
    Registry &suites = registry();
    QMutexLocker locker(&suites.mutex);
    if (std::shared_ptr<UserDefaults> existing = suites.suites.value(path).lock())
        return existing;
    // Deleted on its own thread: the file watcher belongs to it.
    std::shared_ptr<UserDefaults> suite(new UserDefaults(suiteName, path), [](UserDefaults *defaults) {
        if (defaults->thread() == QThread::currentThread())
            delete defaults;
        else
            defaults->deleteLater();
    });
    suite->watch();
    suites.suites.insert(path, suite);
    return suite;
}

void UserDefaults::watch()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;  // no event loop to hear the file change; reads still follow every write here
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QFileInfo(file_.path()).absolutePath());
    if (QFileInfo::exists(file_.path()))
        watcher_->addPath(file_.path());
    // A replaced file is a new file: the directory tells that it came, the file that it changed.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &UserDefaults::followFile);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &UserDefaults::followFile);
    if (thread() != application->thread())
        moveToThread(application->thread());
    static std::once_flag stopAtExit;
    std::call_once(stopAtExit, [] { qAddPostRoutine(&UserDefaults::stopWatching); });
}

void UserDefaults::stopWatching()
{
    // Runs while the application is being destroyed, when its event machinery still exists: a
    // suite kept alive past it (the shared suite is) must not take its watcher down later.
    Registry &suites = registry();
    QMutexLocker locker(&suites.mutex);
    for (const std::weak_ptr<UserDefaults> &entry : std::as_const(suites.suites)) {
        if (std::shared_ptr<UserDefaults> suite = entry.lock()) {
            delete suite->watcher_;
            suite->watcher_ = nullptr;
        }
    }
}

void UserDefaults::followFile()
{
    if (watcher_ && !watcher_->files().contains(file_.path()) && QFileInfo::exists(file_.path()))
        watcher_->addPath(file_.path());
    QMutexLocker locker(&fileMutex_);
    if (file_.signature() == signature_)
        return;
    const UserDefaultsSuiteFile::Snapshot snapshot = file_.read();
    if (!snapshot.values) {
        Logger::service().error(QStringLiteral("The settings file %1 is not a property list; the settings in memory are kept").arg(file_.path()));
        signature_ = snapshot.signature;
        return;
    }
    const QStringList changed = adopt(*snapshot.values, snapshot.signature);
    locker.unlock();
    announce(changed);
}

std::optional<QVariant> UserDefaults::valueForKey(const QString &key) const
{
    QReadLocker locker(&valuesLock_);
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    return *it;
}

void UserDefaults::setValueForKey(const std::optional<QVariant> &value, const QString &key)
{
    std::optional<QVariant> stored;
    if (value && value->isValid()) {
        stored = asStored(*value);
        if (!stored) {
            Logger::service().error(QStringLiteral("A value of type %1 cannot be stored in the settings (key %2)")
                                        .arg(QString::fromLatin1(value->typeName()), key));
            return;
        }
    }
    QMutexLocker locker(&fileMutex_);
    QVariantMap fallback;
    {
        QReadLocker valuesLocker(&valuesLock_);
        fallback = values_;
    }
    const UserDefaultsSuiteFile::Update update = file_.update(
        [&](QVariantMap &values) {
            if (!stored)
                return values.remove(key) > 0;
            const auto it = values.constFind(key);
            if (it != values.cend() && sameObject(*it, *stored))
                return false;
            values.insert(key, *stored);
            return true;
        },
        fallback);
    const QStringList changed = adopt(update.values, update.persisted ? update.signature : signature_);
    locker.unlock();
    announce(changed);
}

QStringList UserDefaults::adopt(QVariantMap values, const UserDefaultsSuiteFile::Signature &signature)
{
    QWriteLocker locker(&valuesLock_);
    QStringList changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto old = values_.constFind(it.key());
        if (old == values_.cend() || !sameObject(*old, *it))
            changed.append(it.key());
    }
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        if (!values.contains(it.key()))
            changed.append(it.key());
    }
    values_ = std::move(values);
    signature_ = signature;
    return changed;
}

void UserDefaults::announce(const QStringList &keys)
{
    for (const QString &key : keys)
        emit valueChanged(key);
}
