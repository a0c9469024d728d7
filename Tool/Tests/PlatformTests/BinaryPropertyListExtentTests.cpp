/*
 * Measures binary property lists written by hand, checking the number of values they expand to and
 * how deeply they nest. Each row pairs a document with its expected extent, or with nothing where
 * the list must be rejected. Shared objects count once per reference, so a small document can
 * stand for a huge number of values.
 */
#include <Platform/BinaryPropertyListExtent.h>
#include <Support/HandWrittenBinaryList.h>
#include <Support/NamedRow.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

using Platform::BinaryPropertyListExtent;
using TestSupport::binaryList;
using TestSupport::BinaryListObject;

namespace {

struct ExtentRow
{
    const char *name;
    QByteArray document;
    // Values and depth; nothing for a malformed list.
    std::optional<std::pair<quint64, quint64>> extent;
};

using TestSupport::PrintTo;

class BinaryListExtent : public testing::TestWithParam<ExtentRow>
{};

QByteArray sixteenItemSet()
{
    // Sixteen items do not fit the marker: the size follows as a one-byte integer.
    return binaryList({{"\xCF\x10\x10", QList<quint64>(16, 1)}, {"\x51x", {}}});
}

} // namespace

// Every reference counts as the values it refers to, however often they are referred to.
TEST_P(BinaryListExtent, CountsEveryReference)
{
    const ExtentRow &row = GetParam();
    const std::optional<BinaryPropertyListExtent> extent = BinaryPropertyListExtent::of(row.document);
    // Stops the test on a mismatch, so both sides are known to hold a value inside the branch
    // below.
    ASSERT_EQ(extent.has_value(), row.extent.has_value());
    if (extent) {
        EXPECT_EQ(extent->values, row.extent->first);
        EXPECT_EQ(extent->depth, row.extent->second);
    }
}

// A container counts as one value plus its contents, and as one level even when empty.
// "AnArrayTwice" gives 1 + 2 * (1 + 1) = 5 values at depth 3; in "KeysAndValues" the dictionary,
// its key and an array of two make 1 + 1 + 3 = 5. The long chain shows that the count stops at the
// largest quint64 and does not wrap round.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BinaryListExtent,
    testing::Values(
        ExtentRow{"AString", binaryList({{"\x51x", {}}}), std::pair<quint64, quint64>(1, 0)},
        ExtentRow{"AStringThreeTimes", binaryList({{"\xA3", {1, 1, 1}}, {"\x51x", {}}}), std::pair<quint64, quint64>(4, 1)},
        ExtentRow{"KeysAndValues", binaryList({{"\xD1", {1, 2}}, {"\x51k", {}}, {"\xA2", {1, 1}}}), std::pair<quint64, quint64>(5, 2)},
        ExtentRow{"AnArrayTwice", binaryList({{"\xA2", {1, 1}}, {"\xA1", {2}}, {"\xA0", {}}}), std::pair<quint64, quint64>(5, 3)},
        ExtentRow{"ASetOfALongerSize", sixteenItemSet(), std::pair<quint64, quint64>(17, 1)},
        ExtentRow{"AChainPastEveryCount", TestSupport::referenceChain(41), std::pair<quint64, quint64>(std::numeric_limits<quint64>::max(), 43)},
        ExtentRow{"WithinItself", binaryList({{"\xA1", {0}}}), std::nullopt},
        ExtentRow{"WithinItselfThroughAnother", binaryList({{"\xA1", {1}}, {"\xD1", {2, 0}}, {"\x51k", {}}}), std::nullopt},
        ExtentRow{"ReferringToNoObject", binaryList({{"\xA1", {1}}}), std::nullopt},
        ExtentRow{"ReferencesRunningPastTheObjects", binaryList({{"\xA5", {0}}}), std::nullopt},
        ExtentRow{"NoTrailer", QByteArray("bplist00"), std::nullopt}),
    TestSupport::RowName());
