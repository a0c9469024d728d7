#include "LogMessage.h"

#include <Platform/WideVectors.h>

#include <algorithm>

namespace {

// C0, DEL and C1.
bool isControl(char16_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

void appendEscaped(QString &text, char16_t character, bool lastOfMessage)
{
    static constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
    switch (character) {
    case u'\n':
        text.append(u'\n');
        if (!lastOfMessage)
            text.append(u'\t');
        return;
    case u'\r':
        text.append(u"\\r");
        return;
    case u'\t':
        text.append(u"\\t");
        return;
    default:
        break;
    }
    const char16_t escape[] = {u'\\', u'x', hexDigits[character >> 4], hexDigits[character & 0xF]};
    text.append(QStringView(escape, 4));
}

// Whether a byte may begin a control character in UTF-8: C0, DEL, or 0xC2, the lead byte of C1.
unsigned char maybeControl(unsigned char byte)
{
    return (unsigned char)(byte < 0x20) | (unsigned char)(byte == 0x7F) | (unsigned char)(byte == 0xC2);
}

bool isControlAt(const unsigned char *byte, const unsigned char *end)
{
    if (*byte == 0xC2)
        return byte + 1 < end && byte[1] >= 0x80 && byte[1] <= 0x9F;
    return maybeControl(*byte) != 0;
}

// Whether UTF-8 text holds a C0 character, DEL or a C1 character (0xC2 followed by 0x80-0x9F).
// A tail can be a whole document: blocks of a fixed size are tested without a branch per byte,
// which the compiler turns into vector instructions, and only a block with a suspect byte is
// looked at byte by byte.
NAVELLO_WIDE_VECTORS bool hasControl(QByteArrayView utf8)
{
    constexpr qsizetype blockSize = 64;
    const auto *const begin = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *const end = begin + utf8.size();
    const unsigned char *block = begin;
    for (; end - block >= blockSize; block += blockSize) {
        unsigned char suspects = 0;
        for (qsizetype index = 0; index < blockSize; ++index)
            suspects |= maybeControl(block[index]);
        if (suspects != 0 && std::any_of(block, block + blockSize, [end](const unsigned char &byte) { return isControlAt(&byte, end); }))
            return true;
    }
    return std::any_of(block, end, [end](const unsigned char &byte) { return isControlAt(&byte, end); });
}

} // namespace

Platform::LogText LogMessage::contained(const Platform::LogText &message)
{
    if (message.tail().isEmpty())
        return contained(message.head());
    const auto *const head = reinterpret_cast<const char16_t *>(message.head().constData());
    if (std::none_of(head, head + message.head().size(), isControl) && !hasControl(message.tail()))
        return message;
    return contained(message.toString());
}

QString LogMessage::contained(const QString &message)
{
    const auto *const begin = reinterpret_cast<const char16_t *>(message.constData());
    const char16_t *const end = begin + message.size();
    const char16_t *control = std::find_if(begin, end, isControl);
    if (control == end || (control == end - 1 && *control == u'\n'))
        return message;

    QString text;
    text.reserve(message.size() + 16);
    const char16_t *runStart = begin;
    while (control != end) {
        text.append(QStringView(runStart, control));
        appendEscaped(text, *control, control == end - 1);
        runStart = control + 1;
        control = std::find_if(runStart, end, isControl);
    }
    text.append(QStringView(runStart, end));
    return text;
}
