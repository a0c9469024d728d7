#include "Utf8String.h"

#include <Platform/WideVectors.h>

#include <QByteArray>
#include <QStringDecoder>

namespace {

// Writes the units' low bytes and tells whether all of them were ASCII. No early exit, so the
// compiler takes the units in vectors.
NAVELLO_WIDE_VECTORS bool narrowAscii(const char16_t *units, qsizetype size, char *out)
{
    char16_t allBits = 0;
    for (qsizetype index = 0; index < size; ++index) {
        allBits |= units[index];
        out[index] = char(units[index] & 0xFF);
    }
    return allBits < 0x80;
}

} // namespace

std::string utf8String(QStringView text)
{
    std::string bytes(std::size_t(text.size()), '\0');
    if (narrowAscii(text.utf16(), text.size(), bytes.data()))
        return bytes;
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

QString textOfUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}
