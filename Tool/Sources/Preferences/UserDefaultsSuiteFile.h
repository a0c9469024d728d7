#pragma once

#include "SettingsChanges.h"

#include <QDeadlineTimer>
#include <QString>
#include <QVariantMap>

#include <optional>

#include <sys/types.h>

// The property-list file of one settings suite, shared by every process of the user. Writers
// take the suite's lock file, merge their changes into the file's current content and replace the
// file atomically, so that processes writing different keys never lose each other's writes;
// readers need no lock, since the file is only ever replaced whole. The file is owner-only, and so
// is its folder when this creates it.
//
// The settings file is the regular file at the path: anything else there (a symbolic link, a
// folder) is not read and is never written through; like a file that is no property-list
// dictionary, it is kept beside as <path>.unreadable-<time> before a write replaces it.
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
        // Empty when there is no file; nothing when what is there is no settings file.
        std::optional<QVariantMap> values;
        QString problem;  // why there is nothing
        // The file could not be read at this moment (too many open files, an I/O error): it is no
        // sign of what the file holds.
        bool passing = false;
    };

    enum class Outcome { stored, locked, failed };

    struct Update
    {
        Outcome outcome = Outcome::failed;
        // When stored: the file's content and signature now.
        QVariantMap values;
        Signature signature;
        bool reread = false;  // the file was another version than the known one
        QString problem;      // why it was not stored
    };

    explicit UserDefaultsSuiteFile(QString path);

    QString path() const { return path_; }

    // Creates the folder, owner-only, when it is missing.
    void ensureFolder() const;
    Signature signature() const;
    Snapshot read() const;

    // Under the lock, waited for until the deadline: applies the changes to the file's content and
    // writes the result when that changed anything. The content is `known` while the file is still
    // the version with `knownSignature`, and is read otherwise; when the file cannot be read, it is
    // `known` as well.
    Update update(const QVariantMap &known, const Signature &knownSignature, const SettingsChanges &changes,
                  QDeadlineTimer lockDeadline) const;

private:
    // Moves what stands at the path to a free <path>.unreadable-<time>; its name, or nothing.
    std::optional<QString> keepAside() const;
    // Replaces the file (never what a link points to) with one holding the values, keeping what is
    // there beside first when it could not be read (`unreadable` says why); the problem, or nothing
    // when it is written.
    std::optional<QString> write(const QVariantMap &values, const QString &unreadable) const;

    QString path_;
};
