#include "FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

// The Xs of the template, drawn anew for each name.
constexpr qsizetype drawnLength = 6;

QString lastError()
{
    return qt_error_string(errno);
}

// "<path>.XXXXXX", as mkostemp(3) takes it.
QByteArray temporaryTemplate(const QString &path)
{
    return QFile::encodeName(path) + '.' + QByteArray(drawnLength, 'X');
}

// The template with its Xs drawn at random, as mkostemp(3) draws them.
QByteArray temporaryName(const QString &path)
{
    static constexpr char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = temporaryTemplate(path);
    for (qsizetype i = name.size() - drawnLength; i < name.size(); ++i)
        name[i] = characters[QRandomGenerator::global()->bounded(int(sizeof characters) - 1)];
    return name;
}

} // namespace

FileReplacement::FileReplacement(QString path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!temporaryPath_.isEmpty())
        ::unlink(temporaryPath_.constData());
}

std::optional<QString> FileReplacement::open()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    descriptor_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor_ >= 0)
        return std::nullopt;
    // A file system without unnamed files: a named copy, removed again unless committed.
    QByteArray named = temporaryTemplate(path_);
    descriptor_ = ::mkostemp(named.data(), O_CLOEXEC);
    if (descriptor_ < 0)
        return lastError();
    temporaryPath_ = named;
    return std::nullopt;
}

std::optional<QString> FileReplacement::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), std::size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return lastError();
        bytes = bytes.sliced(written);
        size_ += written;
    }
    return std::nullopt;
}

std::optional<QString> FileReplacement::commit()
{
    if (::fdatasync(descriptor_) != 0)
        return lastError();
    if (temporaryPath_.isEmpty()) {
        if (std::optional<QString> problem = name())
            return problem;
    }
    if (::rename(temporaryPath_.constData(), QFile::encodeName(path_).constData()) != 0)
        return lastError();
    temporaryPath_.clear();
    ::close(std::exchange(descriptor_, -1));
    return std::nullopt;
}

std::optional<QString> FileReplacement::name()
{
    // An unnamed file can be linked only through its entry in /proc, and linkat(2) replaces
    // nothing: the copy takes a free name beside the path, which the rename then moves.
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(descriptor_);
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QByteArray candidate = temporaryName(path_);
        if (::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryPath_ = candidate;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return lastError();
    }
    return qt_error_string(EEXIST);
}

std::optional<QString> FileReplacement::write(const QString &path, const QByteArray &content)
{
    FileReplacement file(path);
    std::optional<QString> problem = file.open();
    if (!problem)
        problem = file.append(content);
    if (!problem)
        problem = file.commit();
    return problem;
}

} // namespace Platform
