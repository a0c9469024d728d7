#pragma once

#include <QByteArray>
#include <QList>

namespace TestSupport {

// An object of a binary property list written by hand: its bytes up to its references, and the
// objects it refers to by their place in the list (an array's items; a dictionary's keys, then its
// values).
struct BinaryListObject
{
    QByteArray head;
    QList<quint64> references;
};

// The binary property list of the objects, the first at the top, with references and offsets as
// short as their largest value allows, as standard writers make them. Standard writers make none
// of the shapes the readers' limits are about: reference cycles, containers referred to over and
// over, nesting deeper than the writers recurse.
inline QByteArray binaryList(const QList<BinaryListObject> &objects)
{
    const auto sizeFor = [](quint64 largest) { return largest <= 0xff ? 1 : largest <= 0xffff ? 2 : largest <= 0xffffffff ? 4 : 8; };
    const auto append = [](QByteArray &bytes, quint64 value, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            bytes.append(char(value >> shift));
    };
    const int referenceSize = sizeFor(quint64(objects.size()) - 1);
    QByteArray bytes("bplist00");
    QList<quint64> offsets;
    for (const BinaryListObject &object : objects) {
        offsets.append(quint64(bytes.size()));
        bytes += object.head;
        for (const quint64 reference : object.references)
            append(bytes, reference, referenceSize);
    }
    const quint64 offsetTable = quint64(bytes.size());
    const int offsetSize = sizeFor(offsets.last());
    for (const quint64 offset : offsets)
        append(bytes, offset, offsetSize);
    bytes += QByteArray(6, '\0');
    bytes += char(offsetSize);
    bytes += char(referenceSize);
    append(bytes, quint64(objects.size()), 8);
    append(bytes, 0, 8);
    append(bytes, offsetTable, 8);
    return bytes;
}

// A dictionary whose one value is a chain of `levels` arrays, each referring four times to the
// next, the last one empty: every level adds six bytes and makes the list four times as many
// values once each reference is a value of its own.
inline QByteArray referenceChain(int levels)
{
    QList<BinaryListObject> objects{{"\xD1", {1, 2}}, {"\x51k", {}}};
    for (int level = 0; level < levels; ++level) {
        const quint64 next = quint64(objects.size()) + 1;
        objects.append(BinaryListObject{"\xA4", {next, next, next, next}});
    }
    objects.append(BinaryListObject{"\xA0", {}});
    return binaryList(objects);
}

} // namespace TestSupport
