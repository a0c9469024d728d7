#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

namespace Platform {

// A log line's text as a head followed by UTF-8 bytes that stay in the buffer they came from,
// such as a message's encoded params. A line that carries a whole document then reaches every
// sink without being converted to UTF-16 or copied: only a sink that needs one text joins it.
// The tail is valid UTF-8 that QString::fromUtf8 reads unchanged (other bytes are converted
// into the head), so both forms of the text are the same characters.
class LogText
{
public:
    LogText() = default;
    LogText(QString text); // NOLINT(google-explicit-constructor): any text is a log text
    // The head followed by tail, a part of owner, which is kept shared.
    LogText(QString head, const QByteArray &owner, QByteArrayView tail);

    const QString &head() const { return head_; }
    QByteArrayView tail() const { return QByteArrayView(owner_).sliced(tailStart_, tailSize_); }

    // The same tail after another head.
    LogText withHead(QString head) const;
    // The text when it has at most limit UTF-16 units, else its first units up to limit (no
    // character split) followed by mark. Either way it holds no more than that text: a short
    // line taken from a large message does not keep the message.
    LogText cutTo(qsizetype limit, QStringView mark) const;

    bool isEmpty() const { return head_.isEmpty() && tailSize_ == 0; }
    bool endsWith(char16_t character) const;

    QString toString() const;
    QByteArray toUtf8() const;
    // Appends the text's UTF-8 form.
    void appendUtf8(std::string &bytes) const;

private:
    QString head_;
    QByteArray owner_;
    qsizetype tailStart_ = 0;
    qsizetype tailSize_ = 0;
};

} // namespace Platform
