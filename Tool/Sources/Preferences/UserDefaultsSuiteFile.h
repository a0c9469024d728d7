#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/types.h>

class QLockFile;

// The property-list file of one settings suite, shared by every process of the user. Writers
// take the suite's lock file, merge their change into the file's current content and replace the
// file atomically, so that processes writing different keys never lose each other's writes;
// readers need no lock, since the file is only ever replaced whole. The file is owner-only, and so
// is its folder when this creates it.
class UserDefaultsSuiteFile
{
public:
    // Tells one version of the file from another: every write replaces the file, so a new
    // version has a new inode, and the time and size guard against inode reuse.
    struct Signature
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        bool operator==(const Signature &) const = default;
    };

    struct Snapshot
    {
        Signature signature;
        // Empty when there is no file; nothing when the file is not a property-list dictionary.
        std::optional<QVariantMap> values;
    };

    struct Update
    {
        QVariantMap values;
        Signature signature;
        bool persisted = false;  // false when the lock or the write failed; values are then unsaved
    };

    explicit UserDefaultsSuiteFile(QString path, std::chrono::milliseconds lockTimeout = std::chrono::seconds(10));

    QString path() const { return path_; }

    // Creates the folder, owner-only, when it is missing.
    void ensureFolder() const;
    Signature signature() const;
    Snapshot read() const;

    // Under the lock: applies the change to the file's current content (or, when the file cannot be
    // read, to the fallback) and writes the result if the change reports that it changed anything.
    Update update(const std::function<bool(QVariantMap &)> &change, const QVariantMap &fallback) const;

private:
    bool acquire(QLockFile &lock) const;
    bool write(const QVariantMap &values) const;

    QString path_;
    std::chrono::milliseconds lockTimeout_;
};
