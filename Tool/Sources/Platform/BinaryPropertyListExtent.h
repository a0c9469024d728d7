#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace Platform {

// What libplist makes of a binary property list. It makes a value of every reference, so a
// container referred to twice is made twice, with everything in it. Measured from the list's
// object table, in time linear in its size, without expanding anything.
struct BinaryPropertyListExtent
{
    // The values made, a dictionary's keys among them; the largest quint64 stands for any more.
    quint64 values = 0;
    // The containers on the longest path from the top.
    quint64 depth = 0;

    // Nothing when the list is malformed where libplist would read it: its trailer, an offset, a
    // container's size or a reference out of range, or a container within itself.
    static std::optional<BinaryPropertyListExtent> of(const QByteArray &bytes);
};

} // namespace Platform
