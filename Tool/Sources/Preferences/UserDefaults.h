#pragma once

#include "UserDefaultsSuiteFile.h"
#include "UserDefaultsType.h"

#include <QObject>
#include <QReadWriteLock>
#include <QMutex>
#include <QStringList>

#include <memory>

class QFileSystemWatcher;

// A settings suite: typed values under text keys, kept in $XDG_CONFIG_HOME/<suite name>.plist and
// shared by every process of the user. Reads are served from memory; the memory follows the file
// when another process replaces it. One object per suite file and process; safe for concurrent use
// from any thread.
//
// valueChanged(key) is emitted once per key whose stored value actually changed (another type
// counts as a change): for a write in this process at once, on the writing thread; for a change by
// another process on the thread the suite lives in (the application's main thread) when its event
// loop sees the file change.
class UserDefaults : public QObject, public UserDefaultsType
{
    Q_OBJECT

public:
    // Nothing for a name the platform refuses: empty, the global domain, the application's own
    // bundle identifier, or anything that is not a plain file name.
    static std::shared_ptr<UserDefaults> suiteNamed(const QString &suiteName);
    // The application's own settings, named after its bundle identifier.
    static std::shared_ptr<UserDefaults> standard();

    ~UserDefaults() override;

    QString suiteName() const { return suiteName_; }
    QString filePath() const { return file_.path(); }

    std::optional<QVariant> valueForKey(const QString &key) const override;
    // Values of property-list types only (Boolean, integer, real, text, data, date, list,
    // dictionary); any other value is refused with an error line.
    void setValueForKey(const std::optional<QVariant> &value, const QString &key) override;

signals:
    void valueChanged(const QString &key);

private:
    UserDefaults(QString suiteName, QString filePath);
    static std::shared_ptr<UserDefaults> open(const QString &suiteName);

    void watch();
    static void stopWatching();
    void followFile();
    // Takes the new content as the suite's values and returns the keys whose value changed.
    QStringList adopt(QVariantMap values, const UserDefaultsSuiteFile::Signature &signature);
    void announce(const QStringList &keys);

    const QString suiteName_;
    const UserDefaultsSuiteFile file_;
    // Serialises this process's file work (writes and reloads) so that memory never goes back to
    // an older version of the file. Notifications are sent after it is released.
    QMutex fileMutex_;
    mutable QReadWriteLock valuesLock_;
    QVariantMap values_;
    UserDefaultsSuiteFile::Signature signature_;
    QFileSystemWatcher *watcher_ = nullptr;
};
