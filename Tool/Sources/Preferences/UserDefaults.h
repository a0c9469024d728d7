#pragma once

#include "SettingsChanges.h"
#include "UserDefaultsSuiteFile.h"
#include "UserDefaultsType.h"

#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>

class QFileSystemWatcher;
class QTimer;

// The periods a suite's storing depends on.
struct UserDefaultsTiming
{
    // The wait before the first retry of a change that could not be stored; it doubles with each
    // failed retry up to the longest.
    std::chrono::milliseconds firstRetry{10};
    std::chrono::milliseconds longestRetry{2000};
    // How long a suite that goes away waits for the lock to store what it still holds.
    std::chrono::milliseconds lockWaitAtEnd{10000};
    // A change of the file by another process is taken in at once, and further changes at most once
    // per this interval: under a stream of writes, every version is not worth reading.
    std::chrono::milliseconds followInterval{50};
};

// A settings suite: typed values under text keys, kept in $XDG_CONFIG_HOME/<suite name>.plist and
// shared by every process of the user. Reads are served from memory; the memory follows the file
// when another process replaces it. One object per suite file and process; safe for concurrent use
// from any thread.
//
// A write changes the memory at once and never waits for the suite's lock. It is stored in the file
// at once, except that in a pass of the suite's event loop only the first write is, and the pass's
// later ones together at its end. A change that cannot be stored yet (the lock is held, the file
// is read-only) is reported once, kept, and stored with the next write or by a retry from the
// event loop; one still not stored when the suite goes away is reported as not stored.
//
// valueChanged(key) is emitted once per key whose stored value actually changed (another type
// counts as a change): for a write in this process at once, on the writing thread; for a change by
// another process on the thread that brings it in (the application's main thread, when its event
// loop sees the file change).
class UserDefaults : public QObject, public UserDefaultsType
{
    Q_OBJECT

public:
    // Nothing for a name the platform refuses: empty, the global domain, the application's own
    // bundle identifier, or anything that is not a plain file name. The timing applies to a suite
    // opened by this call.
    static std::shared_ptr<UserDefaults> suiteNamed(const QString &suiteName, const UserDefaultsTiming &timing = {});
    // The application's own settings, named after its bundle identifier.
    static std::shared_ptr<UserDefaults> standard();

    ~UserDefaults() override;

    QString suiteName() const { return suiteName_; }
    QString filePath() const { return file_.path(); }

    std::optional<QVariant> valueForKey(const QString &key) const override;
    // Values of property-list types only (Boolean, integer, real, text, data, date, list,
    // dictionary), and text (keys included) without NUL or unpaired surrogates, which no property
    // list holds; anything else is refused with an error line.
    void setValueForKey(const std::optional<QVariant> &value, const QString &key) override;

signals:
    void valueChanged(const QString &key);

private:
    struct StoreResult
    {
        bool stored = true;
        QStringList changedKeys;  // keys another process changed, now taken in
        std::chrono::milliseconds retryIn{0};
    };

    UserDefaults(QString suiteName, QString filePath, const UserDefaultsTiming &timing);
    static std::shared_ptr<UserDefaults> open(const QString &suiteName, const UserDefaultsTiming &timing);

    void watch();
    static void finishAtExit();
    void fileEvent();
    void followFile();
    bool storesAtEndOfPass();
    StoreResult store(std::chrono::milliseconds lockWait);
    void storePending();
    void retryLater(std::chrono::milliseconds delay);
    void storeBeforeLeaving();
    void reportUnstored(const SettingsChanges &changes, const QString &problem);
    // With the file's content newly taken in: drops the stored changes from those pending and
    // returns the keys whose value in memory changed, which only a file changed by another process
    // can bring.
    QStringList adoptFile(const SettingsChanges &stored, bool fileChanged);
    void announce(const QStringList &keys);

    const QString suiteName_;
    const UserDefaultsSuiteFile file_;
    const UserDefaultsTiming timing_;

    // Serialises this process's file work (stores and reloads) so that memory never goes back to
    // an older version of the file, and guards what is known of the file. Notifications are sent
    // after it is released.
    QMutex fileMutex_;
    QVariantMap fileValues_;
    UserDefaultsSuiteFile::Signature signature_;
    UserDefaultsSuiteFile::Signature unreadableSignature_;
    QSet<QString> reportedUnstored_;
    int failedStores_ = 0;

    // Guards the values in memory, which are the file's with the pending changes applied.
    mutable QReadWriteLock valuesLock_;
    QVariantMap values_;
    SettingsChanges pending_;

    // Used on the suite's thread only.
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *storeTimer_ = nullptr;
    bool storedThisPass_ = false;
    QTimer *followTimer_ = nullptr;
    bool followAgain_ = false;
};
