#include "BinaryPropertyListExtent.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Platform {

namespace {

constexpr qsizetype headerSize = 8;  // "bplist00"
// Six unused bytes, the sizes of an offset and of a reference, then the number of objects, the top
// object and where the offset table starts, each eight bytes.
constexpr qsizetype trailerSize = 32;

// The unsigned big-endian number of `size` bytes at the position; libplist takes the last eight of
// a longer one.
quint64 unsignedAt(const QByteArray &bytes, qsizetype position, qsizetype size)
{
    quint64 value = 0;
    for (qsizetype i = position + std::max<qsizetype>(size - 8, 0); i < position + size; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

quint64 saturatingSum(quint64 a, quint64 b)
{
    constexpr quint64 largest = std::numeric_limits<quint64>::max();
    return a > largest - b ? largest : a + b;
}

// The objects of a binary list and the references of its containers, checked as libplist checks
// them where it reads them.
class ObjectTable
{
public:
    // Where an object's references are in the bytes; a value that is no container holds none.
    struct References
    {
        bool container = false;
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    static std::optional<ObjectTable> of(const QByteArray &bytes)
    {
        if (bytes.size() < headerSize + trailerSize)
            return std::nullopt;
        const qsizetype trailer = bytes.size() - trailerSize;
        ObjectTable table(bytes);
        table.offsetSize_ = quint8(bytes[trailer + 6]);
        table.referenceSize_ = quint8(bytes[trailer + 7]);
        table.count_ = unsignedAt(bytes, trailer + 8, 8);
        table.top_ = unsignedAt(bytes, trailer + 16, 8);
        const quint64 offsetTable = unsignedAt(bytes, trailer + 24, 8);
        if (table.offsetSize_ == 0 || table.referenceSize_ == 0 || table.top_ >= table.count_)
            return std::nullopt;
        if (offsetTable < quint64(headerSize) || offsetTable >= quint64(trailer)
            || table.count_ > (quint64(trailer) - offsetTable) / quint64(table.offsetSize_))
            return std::nullopt;
        table.offsetTable_ = qsizetype(offsetTable);
        return table;
    }

    quint64 count() const { return count_; }
    quint64 top() const { return top_; }
    qsizetype referenceSize() const { return referenceSize_; }

    // Nothing when the object starts at or past the offset table or its references run past it.
    std::optional<References> referencesOf(quint64 object) const
    {
        const quint64 offset = unsignedAt(bytes_, offsetTable_ + qsizetype(object) * offsetSize_, offsetSize_);
        if (offset >= quint64(offsetTable_))
            return std::nullopt;
        qsizetype position = qsizetype(offset);
        const quint8 marker = quint8(bytes_[position++]);
        const quint8 kind = marker & 0xF0;
        // Arrays, sets (which libplist reads as arrays) and dictionaries.
        if (kind != 0xA0 && kind != 0xC0 && kind != 0xD0)
            return References();
        quint64 size = marker & 0x0F;
        if (size == 0x0F) {
            // A larger size follows as an integer object of 2^n bytes.
            const quint8 sizeMarker = quint8(bytes_[position++]);
            const qsizetype sizeBytes = qsizetype(1) << (sizeMarker & 0x0F);
            if ((sizeMarker & 0xF0) != 0x10 || sizeBytes > offsetTable_ - position)
                return std::nullopt;
            size = unsignedAt(bytes_, position, sizeBytes);
            position += sizeBytes;
        }
        // A dictionary refers to its keys, then to its values.
        const quint64 referencesPerItem = kind == 0xD0 ? 2 : 1;
        if (size > quint64(offsetTable_ - position) / quint64(referenceSize_) / referencesPerItem)
            return std::nullopt;
        return References{true, position, position + qsizetype(size * referencesPerItem) * referenceSize_};
    }

    // Nothing when there is no such object.
    std::optional<quint64> referenceAt(qsizetype position) const
    {
        const quint64 object = unsignedAt(bytes_, position, referenceSize_);
        return object < count_ ? std::optional<quint64>(object) : std::nullopt;
    }

private:
    explicit ObjectTable(const QByteArray &bytes) : bytes_(bytes) {}

    const QByteArray &bytes_;
    qsizetype offsetSize_ = 0;
    qsizetype referenceSize_ = 0;
    quint64 count_ = 0;
    quint64 top_ = 0;
    qsizetype offsetTable_ = 0;
};

} // namespace

std::optional<BinaryPropertyListExtent> BinaryPropertyListExtent::of(const QByteArray &bytes)
{
    const std::optional<ObjectTable> table = ObjectTable::of(bytes);
    if (!table)
        return std::nullopt;

    // Every object is measured once, after all it refers to, whatever refers to it: in the order
    // of a depth-first walk kept on a list of its own rather than on the call stack.
    enum class State : quint8 { unseen, open, measured };
    struct Measure
    {
        BinaryPropertyListExtent extent;
        State state = State::unseen;
    };
    std::vector<Measure> measures(table->count());
    // The containers being measured, the innermost last, each with where its next reference is.
    struct OpenContainer
    {
        quint64 object;
        qsizetype next;
        qsizetype end;
    };
    std::vector<OpenContainer> open;

    // A value that is no container is measured at once; a container is opened.
    const auto enter = [&](quint64 object) {
        const std::optional<ObjectTable::References> references = table->referencesOf(object);
        if (!references)
            return false;
        measures[object].extent.values = 1;
        if (references->container) {
            measures[object].state = State::open;
            open.push_back({object, references->begin, references->end});
        } else {
            measures[object].state = State::measured;
        }
        return true;
    };

    if (!enter(table->top()))
        return std::nullopt;
    while (!open.empty()) {
        OpenContainer &container = open.back();
        BinaryPropertyListExtent &extent = measures[container.object].extent;
        if (container.next == container.end) {
            ++extent.depth;
            measures[container.object].state = State::measured;
            open.pop_back();
            continue;
        }
        const std::optional<quint64> item = table->referenceAt(container.next);
        // An open container referred to from within is on the path to itself.
        if (!item || measures[*item].state == State::open)
            return std::nullopt;
        if (measures[*item].state == State::unseen) {
            if (!enter(*item))
                return std::nullopt;
            continue;
        }
        const BinaryPropertyListExtent &itemExtent = measures[*item].extent;
        extent.values = saturatingSum(extent.values, itemExtent.values);
        extent.depth = std::max(extent.depth, itemExtent.depth);
        container.next += table->referenceSize();
    }
    return measures[table->top()].extent;
}

} // namespace Platform
