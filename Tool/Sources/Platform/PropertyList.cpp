/*
 * Converts between QVariant trees and property-list bytes. When reading, the bytes themselves
 * decide between the binary reader and the recursive XML parser; when writing, XML is tried first
 * and binary is the fallback. In the XML code a failure at any depth travels up through the
 * recursion, so the caller gets a whole value or nothing. Normalizing reuses both directions as a
 * round trip for the kinds that it may change.
 */
#include "PropertyList.h"

#include "BinaryPropertyList.h"
#include "PropertyValueKind.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cctype>
#include <cmath>
#include <limits>

namespace Platform {

namespace {

// A recursive parser over one stream, good for one document. Each value is read with the stream on
// its start element and, on success, leaves it on the matching end element; nextElement() relies
// on this to step from one sibling to the next.
class Reader
{
public:
    explicit Reader(const QByteArray &xml) : xml_(xml) {}

    std::optional<QVariant> document()
    {
        if (!nextElement() || xml_.name() != u"plist")
            return std::nullopt;
        // A plist element with nothing in it stops here, since its end element makes nextElement()
        // false.
        if (!nextElement())
            return std::nullopt;
        std::optional<QVariant> value = readValue();
        // A second top-level value makes nextElement() true, so a list with two of them is
        // rejected.
        if (!value || nextElement() || xml_.hasError())
            return std::nullopt;
        return value;
    }

private:
    // Moves to the next start element; false at an end element, the end of input or an error.
    bool nextElement()
    {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                // Whitespace between elements is skipped, while other text stops the walk.
                // Containers tell that stop from their own end by asking isEndElement()
                // afterwards.
                if (!xml_.isWhitespace())
                    return false;
                break;
            default:
                break;
            }
        }
        return false;
    }

    std::optional<QString> text()
    {
        // A nested element is an error here, so a string with markup inside is refused, not
        // flattened.
        const QString value = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            return std::nullopt;
        return value;
    }

    std::optional<QVariant> readValue()
    {
        const QStringView name = xml_.name();
        if (name == u"dict" || name == u"array") {
            // Only open containers count: with 512 of them open a 513th is refused, while siblings
            // and plain values at the deepest level are still read.
            if (depth_ == PropertyList::maximumDepth)
                return std::nullopt;
            ++depth_;
            std::optional<QVariant> container = name == u"dict" ? readDictionary() : readArray();
            --depth_;
            return container;
        }
        if (name == u"true" || name == u"false") {
            const bool value = name == u"true";
            // The text is dropped, but reading it moves the stream to this element's end. Without
            // that, the enclosing container would take this end element for its own and lose the
            // entries that follow.
            if (!text())
                return std::nullopt;
            return QVariant(value);
        }
        const std::optional<QString> content = text();
        if (!content)
            return std::nullopt;
        if (name == u"string")
            return QVariant(*content);
        if (name == u"integer") {
            bool ok = false;
            // Text outside the signed 64-bit range, such as 9223372036854775808, fails to convert
            // and takes the whole list with it.
            const qlonglong value = content->trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (name == u"real") {
            bool ok = false;
            const double value = parseReal(content->trimmed(), &ok);
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (name == u"data") {
            QByteArray base64 = content->toLatin1();
            // Base64 in a list may be wrapped and indented, and the strict decoding below aborts
            // at any character outside its alphabet, so whitespace has to go first. The cast keeps
            // bytes above 127 from reaching isspace() as negative numbers.
            base64.removeIf([](char c) { return std::isspace(static_cast<unsigned char>(c)); });
            const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
        }
        if (name == u"date") {
            QDateTime date = QDateTime::fromString(content->trimmed(), Qt::ISODate);
            if (!date.isValid())
                return std::nullopt;
            // An offset in the text is applied, so 12:00:00+02:00 becomes 10:00 UTC.
            return QVariant(date.toUTC());
        }
        // An unknown element name fails the whole list instead of being skipped.
        return std::nullopt;
    }

    static double parseReal(const QString &text, bool *ok)
    {
        const QString lower = text.toLower();
        *ok = true;
        if (lower == u"nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (lower == u"inf" || lower == u"+inf" || lower == u"infinity")
            return std::numeric_limits<double>::infinity();
        if (lower == u"-inf" || lower == u"-infinity")
            return -std::numeric_limits<double>::infinity();
        return text.toDouble(ok);
    }

    std::optional<QVariant> readDictionary()
    {
        QVariantMap map;
        while (nextElement()) {
            if (xml_.name() != u"key")
                return std::nullopt;
            const std::optional<QString> key = text();
            // A key must be followed by an element; a key that comes last in its dictionary fails
            // the list.
            if (!key || !nextElement())
                return std::nullopt;
            std::optional<QVariant> value = readValue();
            if (!value)
                return std::nullopt;
            // A repeated key keeps its last value, and the map orders entries by key, so the
            // document's order is lost.
            map.insert(*key, *value);
        }
        // The loop also stops at stray text, broken markup and truncated input. Only the
        // dictionary's own end element counts as success, so a partial map is never returned.
        if (xml_.hasError() || !xml_.isEndElement())
            return std::nullopt;
        return QVariant(map);
    }

    std::optional<QVariant> readArray()
    {
        QVariantList list;
        while (nextElement()) {
            std::optional<QVariant> value = readValue();
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        // The same test as for a dictionary; an array with no items passes it and gives an empty
        // list.
        if (xml_.hasError() || !xml_.isEndElement())
            return std::nullopt;
        return QVariant(list);
    }

    QXmlStreamReader xml_;
    int depth_ = 0;
};

// Uses spellings that parseReal() understands. The 17 significant digits let every finite double
// come back exactly: 0.1 is written as 0.10000000000000001.
QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value, 'g', std::numeric_limits<double>::max_digits10);
}

// An XML reader turns a bare carriage return into a line feed; a character reference keeps it.
// Characters XML cannot carry at all leave the writer in its error state.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    qsizetype start = 0;
    // Splits the text at each carriage return: for "a\rb" it writes a, then the reference, then b.
    // Text without one skips the loop and is written whole by the call after it.
    for (qsizetype carriageReturn = text.indexOf(u'\r'); carriageReturn >= 0; carriageReturn = text.indexOf(u'\r', start)) {
        xml.writeCharacters(text.mid(start, carriageReturn - start));
        xml.writeEntityReference(QStringLiteral("#13"));
        start = carriageReturn + 1;
    }
    xml.writeCharacters(text.mid(start));
    xml.writeEndElement();
}

// Writes one value, recursing into containers. On false, elements may be left open, so the output
// must be thrown away, as toXml() does. Text that XML cannot hold does not give false; it shows
// only in the writer's error state.
bool writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (propertyValueKind(value)) {
    case PropertyValueKind::boolean:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case PropertyValueKind::signedInteger:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
    case PropertyValueKind::unsignedInteger:
        // The signed conversion would turn values above 9223372036854775807 negative.
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
        return true;
    case PropertyValueKind::real:
        xml.writeTextElement(QStringLiteral("real"), realText(value.toDouble()));
        return true;
    case PropertyValueKind::text:
        writeTextElement(xml, QStringLiteral("string"), value.toString());
        return true;
    case PropertyValueKind::data:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    case PropertyValueKind::date: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return false;
        // This format leaves out milliseconds and marks UTC with a trailing Z.
        xml.writeTextElement(QStringLiteral("date"), date.toUTC().toString(Qt::ISODate));
        return true;
    }
    case PropertyValueKind::dictionary: {
        xml.writeStartElement(QStringLiteral("dict"));
        // A hash becomes a map here too, so its entries are written in key order.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeTextElement(xml, QStringLiteral("key"), it.key());
            if (!writeValue(xml, it.value()))
                return false;
        }
        xml.writeEndElement();
        return true;
    }
    case PropertyValueKind::array: {
        xml.writeStartElement(QStringLiteral("array"));
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (!writeValue(xml, item))
                return false;
        }
        xml.writeEndElement();
        return true;
    }
    case PropertyValueKind::none:
        return false;
    }
    return false;
}

} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray &bytes)
{
    if (BinaryPropertyList::isBinary(bytes))
        return BinaryPropertyList::read(bytes);
    return fromXml(bytes);
}

std::optional<QVariant> PropertyList::fromXml(const QByteArray &xml)
{
    return Reader(xml).document();
}

std::optional<QByteArray> PropertyList::toData(const QVariant &value)
{
    // A value with no property-list form fails here as well, so the binary writer is asked next
    // and has the last word.
    if (std::optional<QByteArray> xml = toXml(value))
        return xml;
    return BinaryPropertyList::write(value);
}

std::optional<QByteArray> PropertyList::toXml(const QVariant &value)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab per level
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral(R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    if (!writeValue(xml, value))
        return std::nullopt;
    xml.writeEndElement();
    xml.writeEndDocument();
    // A string holding U+0001 passes writeValue() and is caught only here; toData() then turns to
    // the binary form.
    if (xml.hasError())
        return std::nullopt;
    return out;
}

std::optional<QVariant> PropertyList::normalized(const QVariant &value)
{
    // The kinds both forms give back as they are take no round trip.
    switch (propertyValueKind(value)) {
    case PropertyValueKind::boolean:
        return QVariant(value.toBool());
    case PropertyValueKind::signedInteger:
        // Narrower integers widen to qlonglong, the type that reading gives.
        return QVariant(value.toLongLong());
    case PropertyValueKind::real:
        return QVariant(value.toDouble());
    case PropertyValueKind::data:
        return value;
    case PropertyValueKind::text:
        // The binary form is the one to ask, because toData() falls back to it for text that XML
        // cannot hold.
        if (BinaryPropertyList::carries(value.toString()))
            return value;
        return std::nullopt;
    // Containers, dates and unsigned 64-bit integers make the round trip: a nested QStringList
    // comes back as a QVariantList, and a date loses its milliseconds.
    default: {
        const std::optional<QByteArray> document = toData(value);
        return document ? fromData(*document) : std::nullopt;
    }
    }
}

// A file that cannot be opened and one that cannot be parsed give the same empty result.
std::optional<QVariant> PropertyList::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromData(file.readAll());
}

} // namespace Platform
