/*
 * Keeps a log line as a UTF-16 head and a UTF-8 tail, the tail being an offset and size into a
 * shared buffer. The constructor decides which bytes may stay a tail, and the conversions rely on
 * that check to join both parts without looking at the bytes again. Cutting yields a text that no
 * longer holds on to a large buffer.
 */
#include "LogText.h"

#include <QStringEncoder>

#include <algorithm>
#include <functional>

namespace Platform {

LogText::LogText(QString text) : head_(std::move(text)) {}

LogText::LogText(QString head, const QByteArray &owner, QByteArrayView tail) : head_(std::move(head))
{
    if (tail.isEmpty())
        return;
    // QString::fromUtf8 drops a byte order mark at the start, which the bytes would keep.
    if (!tail.isValidUtf8() || tail.startsWith("\xEF\xBB\xBF")) {
        head_ += QString::fromUtf8(tail);
        return;
    }
    // The built-in comparison of pointers into different buffers has no specified result;
    // std::less_equal orders them all.
    const std::less_equal<const char *> notAfter;
    const bool inOwner = notAfter(owner.constBegin(), tail.begin()) && notAfter(tail.end(), owner.constEnd());
    owner_ = inOwner ? owner : tail.toByteArray();
    tailStart_ = inOwner ? tail.begin() - owner.constBegin() : 0;
    tailSize_ = tail.size();
}

LogText LogText::withHead(QString head) const
{
    LogText text(*this);
    text.head_ = std::move(head);
    return text;
}

LogText LogText::cutTo(qsizetype limit, QStringView mark) const
{
    // Each byte of UTF-8 is at most one UTF-16 unit, so this text has at most limit units.
    if (head_.size() + tailSize_ <= limit) {
        // A larger buffer is let go by copying out just the tail.
        if (owner_.size() <= limit)
            return *this;
        const QByteArray ownTail = tail().toByteArray();
        return LogText(head_, ownTail, ownTail);
    }
    qsizetype headKept = std::min(head_.size(), limit);
    if (headKept < head_.size() && headKept > 0 && head_.at(headKept - 1).isHighSurrogate())
        --headKept;
    const QByteArrayView tailBytes = tail();
    // The tail counts only once the whole head fits, or the text would have a gap. With limit 4,
    // head "ab" and tail "xéé", two bytes would end inside the first é, so one is kept: "abx",
    // then mark.
    qsizetype tailKept = headKept < head_.size() ? 0 : std::min(tailBytes.size(), limit - headKept);
    // A byte 10xxxxxx continues the character before it.
    while (tailKept > 0 && tailKept < tailBytes.size() && (uchar(tailBytes[tailKept]) & 0xC0) == 0x80)
        --tailKept;
    QString kept = head_.first(headKept);
    kept += QString::fromUtf8(tailBytes.first(tailKept));
    kept += mark;
    return LogText(std::move(kept));
}

bool LogText::endsWith(char16_t character) const
{
    // Only an ASCII character is one byte of UTF-8.
    if (tailSize_ != 0)
        return character < 0x80 && tail().back() == char(character);
    return head_.endsWith(QChar(character));
}

QString LogText::toString() const
{
    if (tailSize_ == 0)
        return head_;
    return head_ + QString::fromUtf8(tail());
}

QByteArray LogText::toUtf8() const
{
    QByteArray bytes = head_.toUtf8();
    bytes.append(tail());
    return bytes;
}

void LogText::appendUtf8(std::string &bytes) const
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const std::size_t start = bytes.size();
    // requiredSpace() is an upper bound, so the string is grown first and trimmed to the bytes
    // written at the end.
    bytes.resize(start + std::size_t(encoder.requiredSpace(head_.size())) + std::size_t(tailSize_));
    char *end = encoder.appendToBuffer(bytes.data() + start, head_);
    const QByteArrayView tailBytes = tail();
    end = std::copy(tailBytes.begin(), tailBytes.end(), end);
    bytes.resize(std::size_t(end - bytes.data()));
}

} // namespace Platform
