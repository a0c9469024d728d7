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
    // The file watcher takes a change of the file by another process in at once, and further
    // changes at most once per this interval: under a stream of writes, not every version is worth
    // reading for the notices. A read takes in whatever version it finds.
    std::chrono::milliseconds followInterval{50};
};

// A settings suite: typed values under text keys, kept in $XDG_CONFIG_HOME/<suite name>.plist and
// shared by every process of the user. One object per suite file and process; safe for concurrent
// use from any thread.
//
// A read answers from memory while the file is still the version memory holds, which one lstat
// tells; when another process has replaced it, the read takes the new version in first. So a read
// sees every write that another process finished before the read began.
//
// A write changes the memory at once and is in the file when it returns, but it never waits for
// the suite's lock. A change that cannot be stored yet (another process holds the lock, the file
// is read-only) is reported once and kept: reads in this process see it, other processes only once
// it is stored, with the next write of any key or by a retry from the event loop. One still not
// stored when the suite goes away is reported as not stored.
//
// valueChanged(key) is emitted once per key whose stored value actually changed (another type
// counts as a change): for a write in this process at once, on the writing thread, with any
// change of another process that the write took in; for a change of another process that a read
// or the file watcher took in, on the suite's thread (the application's main thread) from its
// event loop, never inside the read.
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
    // Takes the file in when it is a version memory does not account for; the keys whose value in
    // memory changed.
    QStringList takeInFile();
    // Whether memory accounts for this version of the file: it holds it, or found it unreadable.
    bool isKnownVersion(const UserDefaultsSuiteFile::Signature &signature) const;
    StoreResult store(std::chrono::milliseconds lockWait);
    void storePending();
    void retryLater(std::chrono::milliseconds delay);
    void storeBeforeLeaving();
    void reportUnstored(const SettingsChanges &changes, const QString &problem);
    // Takes in the content of the file's version with that signature: drops the stored changes
    // from those pending and returns the keys whose value in memory changed, which only a file
    // changed by another process can bring.
    QStringList adoptFile(const QVariantMap &fileValues, const UserDefaultsSuiteFile::Signature &signature,
                          const SettingsChanges &stored, bool fileChanged);
    void announce(const QStringList &keys);
    // From the suite's event loop, so that no observer runs inside a read.
    void announceLater(const QStringList &keys);

    const QString suiteName_;
    const UserDefaultsSuiteFile file_;
    const UserDefaultsTiming timing_;

    // Serialises this process's file work (stores and reloads) so that memory never goes back to
    // an older version of the file, and guards what is known of the file. Notifications are sent
    // after it is released. The two signatures change under the values lock as well, so that a
    // read compares the file with them under that lock alone.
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
    QTimer *followTimer_ = nullptr;
    bool followAgain_ = false;
};
