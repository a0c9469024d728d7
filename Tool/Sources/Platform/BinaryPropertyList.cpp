#include "BinaryPropertyList.h"

#include "BinaryPropertyListExtent.h"
#include "PropertyList.h"
#include "PropertyValueKind.h"

#include <QDateTime>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace Platform {

namespace {

struct NodeDeleter
{
    void operator()(void *node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct MallocDeleter
{
    void operator()(void *memory) const { std::free(memory); }
};

// Dates count seconds from the start of 2001, UTC; libplist 2.2 hands them over as 32-bit
// seconds, which covers the years 1933 to 2069.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// libplist makes a value of every reference, so containers that refer to one another over and
// over can make a short list expand to exponentially many values. Writers share only strings,
// numbers, dates and data, and a list whose containers are each referred to once expands to fewer
// values than it has bytes; the floor leaves room for a short list that does share a container
// (Python's writer writes a list it meets twice once). libplist also recurses once per level and
// looks through the whole path at every value, so a deep list is refused before it sees it.
constexpr quint64 leastValueAllowance = 65536;

bool expandsWithinBounds(const QByteArray &bytes)
{
    const std::optional<BinaryPropertyListExtent> extent = BinaryPropertyListExtent::of(bytes);
    return extent && extent->values <= std::max(quint64(bytes.size()), leastValueAllowance)
           && extent->depth <= quint64(PropertyList::maximumDepth);
}

// Recurses once per level, of which a list read has at most PropertyList::maximumDepth.
std::optional<QVariant> toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // Eight-byte integers are signed in the format; libplist hands them over unsigned.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(qlonglong(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(data, qsizetype(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return QVariant(referenceDate.addSecs(seconds));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        // libplist finds an item by its place in a read array by walking to it, item by item.
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        const std::unique_ptr<void, MallocDeleter> ownedIterator(iterator);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            if (!item)
                return QVariant(list);
            std::optional<QVariant> value = toVariant(item);
            if (!value)
                return std::nullopt;
            list.append(std::move(*value));
        }
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, MallocDeleter> ownedIterator(iterator);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            const std::unique_ptr<char, MallocDeleter> ownedKey(key);
            if (!item)
                return QVariant(map);
            std::optional<QVariant> value = toVariant(item);
            if (!value)
                return std::nullopt;
            map.insert(QString::fromUtf8(key), std::move(*value));
        }
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> utf8(const QString &text)
{
    if (!BinaryPropertyList::carries(text))
        return std::nullopt;
    return text.toUtf8();
}

Node toNode(const QVariant &value)
{
    switch (propertyValueKind(value)) {
    case PropertyValueKind::boolean:
        return Node(plist_new_bool(value.toBool()));
    case PropertyValueKind::signedInteger:
        return Node(plist_new_uint(uint64_t(value.toLongLong())));
    case PropertyValueKind::unsignedInteger:
        // Above the signed range the format needs sixteen bytes, which libplist 2.2 does not write.
        if (value.toULongLong() > uint64_t(std::numeric_limits<qint64>::max()))
            return nullptr;
        return Node(plist_new_uint(value.toULongLong()));
    case PropertyValueKind::real:
        return Node(plist_new_real(value.toDouble()));
    case PropertyValueKind::text: {
        const std::optional<QByteArray> text = utf8(value.toString());
        return text ? Node(plist_new_string(text->constData())) : nullptr;
    }
    case PropertyValueKind::data: {
        const QByteArray data = value.toByteArray();
        return Node(plist_new_data(data.constData(), uint64_t(data.size())));
    }
    case PropertyValueKind::date: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        const qint64 seconds = referenceDate.secsTo(date);
        if (!std::in_range<int32_t>(seconds))
            return nullptr;
        return Node(plist_new_date(int32_t(seconds), 0));
    }
    case PropertyValueKind::dictionary: {
        Node dictionary(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const std::optional<QByteArray> key = utf8(it.key());
            Node item = toNode(it.value());
            if (!key || !item)
                return nullptr;
            plist_dict_set_item(dictionary.get(), key->constData(), item.release());
        }
        return dictionary;
    }
    case PropertyValueKind::array: {
        Node array(plist_new_array());
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            Node item = toNode(element);
            if (!item)
                return nullptr;
            plist_array_append_item(array.get(), item.release());
        }
        return array;
    }
    case PropertyValueKind::none:
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool BinaryPropertyList::isBinary(const QByteArray &bytes)
{
    return bytes.startsWith("bplist00");
}

bool BinaryPropertyList::carries(const QString &text)
{
    return !text.contains(QChar(0)) && QStringView(text).isValidUtf16();
}

std::optional<QVariant> BinaryPropertyList::read(const QByteArray &bytes)
{
    if (!isBinary(bytes) || bytes.size() > std::numeric_limits<uint32_t>::max() || !expandsWithinBounds(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    const Node owned(root);
    return toVariant(root);
}

std::optional<QByteArray> BinaryPropertyList::write(const QVariant &value)
{
    const Node root = toNode(value);
    if (!root)
        return std::nullopt;
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (!bytes)
        return std::nullopt;
    QByteArray document(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return document;
}

} // namespace Platform
