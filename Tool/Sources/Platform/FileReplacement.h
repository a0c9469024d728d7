#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Platform {

// Writes a file whole: a finished copy made beside it (owner-only) is renamed over the path. So a
// reader never meets half a file, and a link at the path is replaced rather than written through:
// what a link leads to belongs to whoever made it. QSaveFile follows links.
//
// Until the copy is finished it has no name where the file system allows (O_TMPFILE), so a writer
// that is killed leaves nothing behind; elsewhere it is "<path>.XXXXXX" beside the path. A
// replacement dropped before commit() removes what it wrote and leaves the path as it was.
class FileReplacement
{
public:
    explicit FileReplacement(QString path);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Each returns nothing when done, else why not.
    std::optional<QString> open();
    std::optional<QString> append(QByteArrayView bytes);
    // Puts the finished copy at the path, in place of whatever is there.
    std::optional<QString> commit();

    // The bytes appended so far.
    qint64 size() const { return size_; }

    // The whole content at once.
    static std::optional<QString> write(const QString &path, const QByteArray &content);

private:
    // Gives an unnamed copy a free name beside the path.
    std::optional<QString> name();

    QString path_;
    int descriptor_ = -1;
    // The copy's name beside the path; empty while it has none.
    QByteArray temporaryPath_;
    qint64 size_ = 0;
};

} // namespace Platform
