#include "LogMessage.h"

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

} // namespace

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
