/*
 * Keeps the newest bytes of a stream and turns them into log text, line by line. Appending trims
 * from the front and records how many bytes went and whether the cut fell inside a line. Taking
 * the text uses and resets both records, then passes each line through a check that rewrites JSON
 * carrying a credential.
 */
#include "StandardErrorTail.h"

#include "SecretMasking.h"

#include <QStringBuilder>

#include <nlohmann/json.hpp>

#include <utility>

namespace {

// The line as the log shows it: masked when it is JSON that carries a credential.
QString shownLine(QStringView line)
{
    // The trimmed bytes serve only the test and the parse; a line returned unmasked keeps its
    // surrounding spaces.
    const QByteArray bytes = line.trimmed().toUtf8();
    if (!bytes.startsWith('{') && !bytes.startsWith('['))
        return line.toString();
    // The last argument turns parse exceptions off: text that is not JSON gives a discarded value.
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded() || !SecretMasking::containsCredential(value))
        return line.toString();
    return SecretMasking::render(value);
}

} // namespace

void StandardErrorTail::append(const QByteArray &bytes)
{
    kept_.append(bytes);
    if (kept_.size() > keptSize) {
        const qsizetype excess = kept_.size() - keptSize;
        // The last dropped byte decides, so it is read before the removal. With 65546 bytes held
        // the excess is 10, and index 9 tells whether index 10 begins a line.
        cutInsideALine_ = kept_[excess - 1] != '\n';
        kept_.remove(0, excess);
        dropped_ += excess;
    }
}

QString StandardErrorTail::takeText()
{
    QByteArray bytes = std::exchange(kept_, QByteArray());
    qint64 dropped = std::exchange(dropped_, 0);
    // A line cut at its start goes too, when a whole line follows: a cut JSON line could not be
    // masked.
    if (std::exchange(cutInsideALine_, false)) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        // When the first line feed is also the last byte, no other line follows and the cut line
        // stays.
        if (lineEnd >= 0 && lineEnd + 1 < bytes.size()) {
            bytes.remove(0, lineEnd + 1);
            dropped += lineEnd + 1;
        }
    }

    const QString text = QString::fromUtf8(bytes);
    QString lines;
    if (dropped > 0)
        lines = u'(' % QString::number(dropped) % QLatin1StringView(" earlier bytes dropped)\n");
    qsizetype lineStart = 0;
    const auto addLine = [&](qsizetype end) {
        lines += shownLine(QStringView(text).sliced(lineStart, end - lineStart));
        lines += u'\n';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        addLine(i);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size())
        addLine(text.size());
    return lines;
}
