#include "BundleArchive.h"

#include "BundleLinks.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>

namespace {

constexpr size_t readBlockSize = 1024 * 1024;

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using DiskWriter = std::unique_ptr<archive, decltype(&archive_write_free)>;

QString unreadable(const QFile &archive)
{
    return QStringLiteral("the archive cannot be read: ") + archive.errorString();
}

// Hands libarchive the file's bytes, one block at a time.
struct FileSource
{
    QFile &file;
    QByteArray block;

    static la_ssize_t read(archive *handle, void *self, const void **data)
    {
        auto *source = static_cast<FileSource *>(self);
        const qint64 size = source->file.read(source->block.data(), source->block.size());
        if (size < 0) {
            archive_set_error(handle, EIO, "%s", unreadable(source->file).toUtf8().constData());
            return ARCHIVE_FATAL;
        }
        *data = source->block.constData();
        return la_ssize_t(size);
    }
};

QString problem(const QString &text, const QString &entry)
{
    return text + QStringLiteral(": ") + entry;
}

QString archiveError(archive *handle)
{
    const char *text = archive_error_string(handle);
    return text ? QString::fromUtf8(text) : QStringLiteral("the archive cannot be read");
}

// What the archive has unpacked to so far, against the limits. An entry counts for the larger of
// what its header declares and how far its data really reaches.
class Budget
{
public:
    explicit Budget(const ExtractionLimits &limits) : limits_(limits) {}

    // Why one more entry is too many; empty when it may come.
    QString admitEntry()
    {
        total_ += entry_;
        entry_ = 0;
        if (++entries_ > limits_.entries)
            return QStringLiteral("more than %1 entries").arg(limits_.entries);
        return {};
    }

    // Why the entry reaching `end` bytes passes a limit; empty when it stays within them.
    QString admitExtent(qint64 end, const QString &path)
    {
        if (end <= entry_)
            return {};
        if (end > limits_.entryBytes)
            return problem(QStringLiteral("an entry larger than %1 bytes").arg(limits_.entryBytes), path);
        if (total_ + end > limits_.totalBytes)
            return QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits_.totalBytes);
        entry_ = end;
        return {};
    }

private:
    ExtractionLimits limits_;
    qint64 entries_ = 0;
    // The entries before the current one, and how far the current one reaches.
    qint64 total_ = 0;
    qint64 entry_ = 0;
};

// A path as the archive names it, without the "./" that tar puts before each.
QString archivedPath(const char *path)
{
    QString text = path ? QString::fromUtf8(path) : QString();
    while (text.startsWith(QLatin1String("./")))
        text.remove(0, 2);
    return text;
}

QString entryPath(archive_entry *entry)
{
    const char *path = archive_entry_pathname_utf8(entry);
    return archivedPath(path ? path : archive_entry_pathname(entry));
}

// Why the entry may not be written into the root; empty when it may. Symbolic links are judged
// once the whole archive is written: the links a target passes through may come later.
QString refusal(archive_entry *entry, const QString &path, const QString &root)
{
    if (path.isEmpty())
        return QStringLiteral("an entry without a name");
    if (!BundleArchive::staysInside(path))
        return problem(QStringLiteral("a path outside the bundle"), path);
    const mode_t type = archive_entry_filetype(entry);
    if (const char *hardlink = archive_entry_hardlink(entry)) {
        if (!BundleLinks::leadsInside(root, archivedPath(hardlink)))
            return problem(QStringLiteral("a hard link outside the bundle"), path);
        return {};
    }
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return problem(QStringLiteral("a special file"), path);
    return {};
}

// The mode an entry is written with: nothing set-user-ID, set-group-ID or sticky, nothing that
// others may write, and every folder open to its owner, who fills, copies and removes it.
mode_t keptMode(archive_entry *entry)
{
    const mode_t mode = archive_entry_perm(entry) & 0755;
    return archive_entry_filetype(entry) == AE_IFDIR ? mode | 0700 : mode;
}

} // namespace

bool BundleArchive::staysInside(const QString &entryPath)
{
    if (entryPath.startsWith(u'/'))
        return false;
    const QStringList parts = entryPath.split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

QString BundleArchive::extract(QFile &archive, const QString &folder, const ExtractionLimits &limits)
{
    if (!archive.seek(0))
        return unreadable(archive);
    // A linked component above the folder would trip the writer's own link check.
    const QString root = QDir(folder).canonicalPath();
    if (root.isEmpty())
        return QStringLiteral("no folder to read the archive into");
    ReadArchive reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    FileSource source{archive, QByteArray(readBlockSize, Qt::Uninitialized)};
    if (archive_read_open(reader.get(), &source, nullptr, &FileSource::read, nullptr) != ARCHIVE_OK)
        return archiveError(reader.get());

    DiskWriter writer(archive_write_disk_new(), &archive_write_free);
    // Our own checks come first; the writer's secure flags are a second line behind them.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    archive_write_disk_set_standard_lookup(writer.get());

    Budget budget(limits);
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return archiveError(reader.get());
        if (QString why = budget.admitEntry(); !why.isEmpty())
            return why;
        const QString path = entryPath(entry);
        if (path.isEmpty() && archive_entry_filetype(entry) == AE_IFDIR)
            continue; // the archive's own top folder, "./"
        if (QString why = refusal(entry, path, root); !why.isEmpty())
            return why;
        // The writer makes a file as long as its header says, written or not.
        if (QString why = budget.admitExtent(archive_entry_size(entry), path); !why.isEmpty())
            return why;
        archive_entry_set_perm(entry, keptMode(entry));
        archive_entry_set_pathname(entry, QFile::encodeName(root + u'/' + path).constData());
        if (const char *hardlink = archive_entry_hardlink(entry))
            archive_entry_set_hardlink(entry, QFile::encodeName(root + u'/' + archivedPath(hardlink)).constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return archiveError(writer.get());
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read != ARCHIVE_OK)
                return archiveError(reader.get());
            if (QString why = budget.admitExtent(offset + la_int64_t(size), path); !why.isEmpty())
                return why;
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return archiveError(writer.get());
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return archiveError(writer.get());
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return archiveError(writer.get());
    return BundleLinks::problemIn(root);
}
