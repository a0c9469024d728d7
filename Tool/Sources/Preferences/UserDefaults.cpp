#include "UserDefaults.h"

#include <Logger/Logger.h>
#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>
#include <Platform/UserDirectories.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The object exactly as the file gives it back (integers as 64-bit, lists as QVariantList, dates
// in UTC to the second), so memory and file never disagree; nothing for a value or key no property
// list holds.
std::optional<QVariant> asStored(const QString &key, const QVariant &value)
{
    if (!Platform::PropertyList::normalized(QVariant(key)))
        return std::nullopt;
    return Platform::PropertyList::normalized(value);
}

bool samePendingValue(const std::optional<QVariant> &a, const std::optional<QVariant> &b)
{
    return a && b ? sameStoredValue(*a, *b) : !a && !b;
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

UserDefaults::UserDefaults(QString suiteName, QString filePath, const UserDefaultsTiming &timing)
    : suiteName_(std::move(suiteName)), file_(std::move(filePath)), timing_(timing)
{
    file_.ensureFolder();
    const UserDefaultsSuiteFile::Snapshot snapshot = file_.read();
    if (snapshot.values) {
        fileValues_ = *snapshot.values;
        signature_ = snapshot.signature;
    } else {
        Logger::service().error(QStringLiteral("The settings file %1 cannot be read (%2); its settings read as defaults").arg(file_.path(), snapshot.problem));
        if (!snapshot.passing)
            unreadableSignature_ = snapshot.signature;
    }
    values_ = fileValues_;
}

UserDefaults::~UserDefaults()
{
    storeBeforeLeaving();
}

std::shared_ptr<UserDefaults> UserDefaults::suiteNamed(const QString &suiteName, const UserDefaultsTiming &timing)
{
    if (isRefusedSuiteName(suiteName, standardSuiteName()))
        return nullptr;
    return open(suiteName, timing);
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    return open(standardSuiteName(), {});
}

std::shared_ptr<UserDefaults> UserDefaults::open(const QString &suiteName, const UserDefaultsTiming &timing)
{
    const QString path = Platform::configHome() + u'/' + suiteName + QStringLiteral(".plist");
    Registry &suites = registry();
    QMutexLocker locker(&suites.mutex);
    if (std::shared_ptr<UserDefaults> existing = suites.suites.value(path).lock())
        return existing;
    // Deleted on its own thread: the file watcher and the timer belong to it.
    std::shared_ptr<UserDefaults> suite(new UserDefaults(suiteName, path, timing), [](UserDefaults *defaults) {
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
        return;  // no event loop to hear the file change; reads still take in every version
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QFileInfo(file_.path()).absolutePath());
    if (QFileInfo::exists(file_.path()))
        watcher_->addPath(file_.path());
    // A replaced file is a new file: the directory tells that it came, the file that it changed.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &UserDefaults::fileEvent);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &UserDefaults::fileEvent);
    followTimer_ = new QTimer(this);
    followTimer_->setSingleShot(true);
    followTimer_->setInterval(timing_.followInterval);
    connect(followTimer_, &QTimer::timeout, this, [this] {
        if (std::exchange(followAgain_, false))
            fileEvent();
    });
    storeTimer_ = new QTimer(this);
    storeTimer_->setSingleShot(true);
    connect(storeTimer_, &QTimer::timeout, this, &UserDefaults::storePending);
    if (thread() != application->thread())
        moveToThread(application->thread());
    static std::once_flag finishAtExitOnce;
    std::call_once(finishAtExitOnce, [] { qAddPostRoutine(&UserDefaults::finishAtExit); });
}

void UserDefaults::finishAtExit()
{
    // Runs while the application is being destroyed, when its event machinery still exists: a
    // suite kept alive past it (the shared suite is) must not take its watcher and timer down
    // later, and stores what it still holds now, while there is still a log to report to.
    Registry &suites = registry();
    QMutexLocker locker(&suites.mutex);
    for (const std::weak_ptr<UserDefaults> &entry : std::as_const(suites.suites)) {
        if (std::shared_ptr<UserDefaults> suite = entry.lock()) {
            delete suite->watcher_;
            suite->watcher_ = nullptr;
            delete suite->storeTimer_;
            suite->storeTimer_ = nullptr;
            delete suite->followTimer_;
            suite->followTimer_ = nullptr;
            suite->storeBeforeLeaving();
        }
    }
}

void UserDefaults::fileEvent()
{
    if (followTimer_->isActive()) {
        followAgain_ = true;
        return;
    }
    followFile();
    followTimer_->start();
}

void UserDefaults::followFile()
{
    if (watcher_ && !watcher_->files().contains(file_.path()) && QFileInfo::exists(file_.path()))
        watcher_->addPath(file_.path());
    announce(takeInFile());
}

QStringList UserDefaults::takeInFile()
{
    QMutexLocker locker(&fileMutex_);
    if (isKnownVersion(file_.signature()))
        return {};
    const UserDefaultsSuiteFile::Snapshot snapshot = file_.read();
    if (!snapshot.values) {
        if (!snapshot.passing) {
            Logger::service().error(QStringLiteral("The settings file %1 cannot be read (%2); the settings in memory are kept").arg(file_.path(), snapshot.problem));
            QWriteLocker valuesLocker(&valuesLock_);
            unreadableSignature_ = snapshot.signature;
        }
        return {};
    }
    return adoptFile(*snapshot.values, snapshot.signature, {}, true);
}

bool UserDefaults::isKnownVersion(const UserDefaultsSuiteFile::Signature &signature) const
{
    return signature == signature_ || signature == unreadableSignature_;
}

std::optional<QVariant> UserDefaults::valueForKey(const QString &key) const
{
    // Another process may have replaced the file since memory last followed it, and the watcher
    // tells of that only when the event loop comes round: a look at the file's signature, far
    // cheaper than a read, says whether memory still holds the file.
    const UserDefaultsSuiteFile::Signature current = file_.signature();
    QReadLocker locker(&valuesLock_);
    if (!isKnownVersion(current)) {
        locker.unlock();
        // Memory stands for the file: bringing it up to date is part of reading.
        UserDefaults *self = const_cast<UserDefaults *>(this);
        self->announceLater(self->takeInFile());
        locker.relock();
    }
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    return *it;
}

void UserDefaults::setValueForKey(const std::optional<QVariant> &value, const QString &key)
{
    std::optional<QVariant> stored;
    if (value && value->isValid()) {
        stored = asStored(key, *value);
        if (!stored) {
            Logger::service().error(QStringLiteral("The settings cannot store a value of type %1 under the key %2")
                                        .arg(QString::fromLatin1(value->typeName()), key));
            return;
        }
    }
    QStringList announced;
    {
        QWriteLocker locker(&valuesLock_);
        const auto current = values_.constFind(key);
        if (current == values_.cend() ? stored.has_value() : !(stored && sameStoredValue(*current, *stored)))
            announced.append(key);
        if (stored)
            values_.insert(key, *stored);
        else
            values_.remove(key);
        pending_.insert(key, stored);
    }
    const StoreResult result = store(std::chrono::milliseconds(0));
    announced += result.changedKeys;
    if (!result.stored)
        retryLater(result.retryIn);
    announce(announced);
}

UserDefaults::StoreResult UserDefaults::store(std::chrono::milliseconds lockWait)
{
    QMutexLocker locker(&fileMutex_);
    SettingsChanges changes;
    {
        QReadLocker valuesLocker(&valuesLock_);
        changes = pending_;
    }
    if (changes.isEmpty())
        return {};
    const UserDefaultsSuiteFile::Update update = file_.update(fileValues_, signature_, changes, QDeadlineTimer(lockWait));
    if (update.outcome != UserDefaultsSuiteFile::Outcome::stored) {
        reportUnstored(changes, update.problem);
        ++failedStores_;
        const std::chrono::milliseconds wait = timing_.firstRetry * (1 << std::min(failedStores_ - 1, 16));
        return {false, {}, std::min(wait, timing_.longestRetry)};
    }
    failedStores_ = 0;
    reportedUnstored_.clear();
    return {true, adoptFile(update.values, update.signature, changes, update.reread), {}};
}

void UserDefaults::storePending()
{
    const StoreResult result = store(std::chrono::milliseconds(0));
    if (!result.stored)
        storeTimer_->start(result.retryIn);
    announce(result.changedKeys);
}

void UserDefaults::retryLater(std::chrono::milliseconds delay)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, delay] { retryLater(delay); }, Qt::QueuedConnection);
        return;
    }
    if (storeTimer_ && !storeTimer_->isActive())
        storeTimer_->start(delay);
}

void UserDefaults::storeBeforeLeaving()
{
    if (store(timing_.lockWaitAtEnd).stored)
        return;
    // Reported as lost once: the destruction that follows the application's end does not wait
    // for them again.
    QWriteLocker locker(&valuesLock_);
    Logger::service().error(QStringLiteral("The changes to %1 are not stored in the settings file %2")
                                .arg(QStringList(pending_.keys()).join(QStringLiteral(", ")), file_.path()));
    pending_.clear();
}

void UserDefaults::reportUnstored(const SettingsChanges &changes, const QString &problem)
{
    QStringList keys;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!reportedUnstored_.contains(it.key())) {
            reportedUnstored_.insert(it.key());
            keys.append(it.key());
        }
    }
    if (keys.isEmpty())
        return;
    Logger::service().error(QStringLiteral("The settings file %1 cannot be written now (%2): the changes to %3 are not stored yet; "
                                           "they are kept and stored with the next write or a retry")
                                .arg(file_.path(), problem, keys.join(QStringLiteral(", "))));
}

QStringList UserDefaults::adoptFile(const QVariantMap &fileValues, const UserDefaultsSuiteFile::Signature &signature,
                                    const SettingsChanges &stored, bool fileChanged)
{
    QWriteLocker locker(&valuesLock_);
    fileValues_ = fileValues;
    signature_ = signature;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const auto pending = pending_.find(it.key());
        if (pending != pending_.end() && samePendingValue(*pending, *it))
            pending_.erase(pending);
    }
    // Memory is the file's former content with every pending change applied, the stored ones
    // included: unless another process changed the file, it is the file's content now.
    if (!fileChanged)
        return {};
    QVariantMap values = fileValues_;
    applyChanges(values, pending_);
    const QStringList changed = changedKeys(values_, values);
    values_ = std::move(values);
    return changed;
}

void UserDefaults::announce(const QStringList &keys)
{
    for (const QString &key : keys)
        emit valueChanged(key);
}

void UserDefaults::announceLater(const QStringList &keys)
{
    if (!keys.isEmpty())
        QMetaObject::invokeMethod(this, [this, keys] { announce(keys); }, Qt::QueuedConnection);
}
