#include "FileLoggerImplementation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A plain rename would replace a file moved aside by another rotation in the same second and
// lose it; this move fails instead when the target exists.
bool moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: a hard link fails on an existing target.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

constexpr std::size_t keptBufferCapacity = 1 << 20;

// A rotated file's time stamp: the names sort as the times do.
constexpr QStringView rotationStampFormat = u"yyyyMMddHHmmss";

bool isAsciiDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

qint64 fileSize(const QByteArray &path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 ? qint64(status.st_size) : 0;
}

} // namespace

FileLoggerImplementation &FileLoggerImplementation::shared()
{
    // Never destroyed: objects destroyed at exit may still log. Instead the queue is written out
    // when the process exits normally.
    static FileLoggerImplementation *const instance = [] {
        auto *created = new FileLoggerImplementation();
        std::atexit([] { shared().waitUntilWritten(); });
        return created;
    }();
    return *instance;
}

FileLoggerImplementation::FileLoggerImplementation() : FileLoggerImplementation(Configuration{}) {}

FileLoggerImplementation::FileLoggerImplementation(Configuration configuration)
    : configuration_(std::move(configuration)),
      logName_(configuration_.baseName + u'.' + configuration_.extension),
      logFilePath_(configuration_.folder + u'/' + logName_),
      lockFilePath_(logFilePath_ + QStringLiteral(".lock")),
      encodedLogFilePath_(QFile::encodeName(logFilePath_)),
      encodedLockFilePath_(QFile::encodeName(lockFilePath_)),
      encodedFolder_(QFile::encodeName(configuration_.folder)),
      encodedLogName_(QFile::encodeName(logName_)),
      worker_([this] { run(); })
{
}

FileLoggerImplementation::~FileLoggerImplementation()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
    if (logDescriptor_ >= 0)
        ::close(logDescriptor_);
}

void FileLoggerImplementation::appendLine(const Platform::LogText &line)
{
    // Encoded straight into the queue: no allocation per line once the queue has grown.
    bool wakeWorker = false;
    {
        std::lock_guard lock(mutex_);
        std::string &bytes = queue_.bytes;
        line.appendUtf8(bytes);
        if (!line.endsWith(u'\n'))
            bytes.push_back('\n');
        queue_.ends.push_back(bytes.size());
        ++queuedCount_;
        wakeWorker = std::exchange(workerIdle_, false);
    }
    if (wakeWorker)
        wake_.notify_one();
}

void FileLoggerImplementation::waitUntilWritten()
{
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queuedCount_;
    ++flushWaiters_;
    wake_.notify_one();
    written_.wait(lock, [&] { return writtenCount_ >= target; });
    --flushWaiters_;
}

QString FileLoggerImplementation::rotatedFileName(const QDateTime &time) const
{
    return configuration_.baseName + u'-' + time.toLocalTime().toString(rotationStampFormat) + u'.' + configuration_.extension;
}

bool FileLoggerImplementation::isRotatedFileName(QStringView name) const
{
    const QString &base = configuration_.baseName;
    const QString &extension = configuration_.extension;
    const qsizetype stampStart = base.size() + 1;
    const qsizetype stampEnd = stampStart + rotationStampFormat.size();
    if (name.size() != stampEnd + 1 + extension.size())
        return false;
    const QStringView stamp = name.sliced(stampStart, rotationStampFormat.size());
    return name.startsWith(base) && name[base.size()] == u'-' && std::all_of(stamp.begin(), stamp.end(), isAsciiDigit)
        && name[stampEnd] == u'.' && name.endsWith(extension);
}

void FileLoggerImplementation::run()
{
    Lines batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        workerIdle_ = true;
        wake_.wait(lock, [&] { return !queue_.ends.empty() || stopping_; });
        workerIdle_ = false;
        if (queue_.ends.empty())
            return;
        wake_.wait_for(lock, gatherTime, [&] { return stopping_ || flushWaiters_ > 0; });
        std::swap(batch, queue_);
        lock.unlock();
        write(batch);
        const std::size_t done = batch.ends.size();
        // Cleared, not freed: the two buffers take turns as the queue. Only a burst's oversized
        // buffer is given back.
        if (batch.bytes.capacity() > keptBufferCapacity)
            batch = Lines();
        batch.bytes.clear();
        batch.ends.clear();
        lock.lock();
        writtenCount_ += done;
        written_.notify_all();
    }
}

// Lines queued together go out in as few writes as the size limit allows. Each line still gets
// the size test of its own: while the file, grown by the lines before it, stays within
// maxLogSize, a line joins the previous one's write; the first line above the limit starts over
// with the rotation attempt. One append-mode write is appended as a whole, so lines of other
// processes never land inside ours. A short or failed write is not retried.
void FileLoggerImplementation::write(const Lines &lines)
{
    std::size_t next = 0;
    while (next < lines.ends.size()) {
        const std::size_t start = next == 0 ? 0 : lines.ends[next - 1];
        const int descriptor = currentStream();
        if (descriptor < 0) {
            ++next; // dropped
            continue;
        }
        qint64 size = ::lseek(descriptor, 0, SEEK_END);
        do {
            size += qint64(lines.ends[next] - (next == 0 ? 0 : lines.ends[next - 1]));
            ++next;
        } while (next < lines.ends.size() && size <= configuration_.maxLogSize);
        const std::size_t end = lines.ends[next - 1];
        [[maybe_unused]] const ssize_t written = ::write(descriptor, lines.bytes.data() + start, end - start);
    }
}

int FileLoggerImplementation::currentStream()
{
    if (logDescriptor_ < 0)
        openLogFile();
    if (logDescriptor_ >= 0 && ::lseek(logDescriptor_, 0, SEEK_END) > configuration_.maxLogSize) {
        rotateLog();
        // Only right after a rotation attempt: while another process holds the lock, the file
        // keeps taking lines up to the overflow limit.
        if (logDescriptor_ >= 0 && ::lseek(logDescriptor_, 0, SEEK_END) > configuration_.logOverflowLimit)
            return -1;
    }
    return logDescriptor_;
}

void FileLoggerImplementation::openLogFile()
{
    const int folder = openFolder();
    if (folder < 0)
        return;
    // Not through a link: whoever could put one here would choose where the lines go.
    const int descriptor =
        ::openat(folder, encodedLogName_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0 && errno == ELOOP)
        reportRefusal(logFilePath_ + QStringLiteral(" is a symbolic link"));
    ::close(folder);
    if (logDescriptor_ >= 0)
        ::close(logDescriptor_);
    logDescriptor_ = descriptor;
}

int FileLoggerImplementation::openFolder()
{
    // The lines may name the user's files and accounts: only the owner may read the folder. A
    // folder made elsewhere is used only when it is just as closed, and never through a link.
    QDir().mkpath(QFileInfo(configuration_.folder).absolutePath());
    if (::mkdir(encodedFolder_.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int folder = ::open(encodedFolder_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        struct stat link {};
        if (::lstat(encodedFolder_.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            reportRefusal(configuration_.folder + QStringLiteral(" is a symbolic link"));
        return -1;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        reportRefusal(configuration_.folder + QStringLiteral(" is open to others than its owner"));
        ::close(folder);
        return -1;
    }
    return folder;
}

// Said once: the writer tries again with every line, and a line on standard error per log line
// would bury everything else there.
void FileLoggerImplementation::reportRefusal(const QString &reason)
{
    if (refusalReported_)
        return;
    refusalReported_ = true;
    const QByteArray text = QStringLiteral("log file not written: %1\n").arg(reason).toLocal8Bit();
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.constData(), std::size_t(text.size()));
}

void FileLoggerImplementation::rotateLog()
{
    int lockDescriptor;
    do {
        lockDescriptor = ::open(encodedLockFilePath_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (lockDescriptor < 0 && errno == EINTR);
    if (lockDescriptor < 0) {
        removeStaleLock();
        return;
    }
    // The size on disk, not through our descriptor: if another process has just moved the file
    // aside, the new live file is small and nothing is moved again.
    if (fileSize(encodedLogFilePath_) > configuration_.maxLogSize) {
        const QString rotated = configuration_.folder + u'/' + rotatedFileName(configuration_.clock());
        moveWithoutReplacing(encodedLogFilePath_, QFile::encodeName(rotated));
        pruneLogs();
    }
    openLogFile();
    releaseLock(lockDescriptor);
}

void FileLoggerImplementation::pruneLogs() const
{
    const QDir folder(configuration_.folder);
    QStringList rotated;
    // Only the files moved aside here: whatever else has a log's name in the folder (a report, a
    // crash log) belongs to someone else.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isRotatedFileName(name))
            rotated.append(name);
    }
    if (rotated.size() <= configuration_.maxLogs)
        return;
    // The time stamp in the names makes the greatest name the newest.
    std::sort(rotated.begin(), rotated.end(), std::greater<>());
    for (qsizetype i = configuration_.maxLogs; i < rotated.size(); ++i)
        QFile::remove(folder.filePath(rotated[i]));
}

void FileLoggerImplementation::removeStaleLock() const
{
    // The lock file is never written after it is created, so where the file system keeps no
    // birth time the modification time is the creation time. Without either, the lock counts as
    // fresh.
    const QFileInfo lock(lockFilePath_);
    const QDateTime now = configuration_.clock();
    QDateTime created = lock.birthTime();
    if (!created.isValid())
        created = lock.lastModified();
    if (!created.isValid())
        created = now;
    if (created.msecsTo(now) > std::chrono::milliseconds(configuration_.maxLockTime).count())
        ::unlink(encodedLockFilePath_.constData());
}

void FileLoggerImplementation::releaseLock(int lockDescriptor) const
{
    ::close(lockDescriptor);
    ::unlink(encodedLockFilePath_.constData());
}
