#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

// GoogleTest shows a row of a test table that it cannot print as its raw bytes, in every listing
// and failure report. A row with a name is shown by that name instead.

namespace TestSupport {

template<typename Row>
concept NamedRow = requires(const Row &row) { std::string_view(row.name); };

// GoogleTest finds a printer only beside the row's type: a file brings this one in with
// `using TestSupport::PrintTo;` in the namespace that declares its rows.
template<NamedRow Row>
void PrintTo(const Row &row, std::ostream *out)
{
    *out << std::string_view(row.name);
}

// Names a table's tests after its rows (INSTANTIATE_TEST_SUITE_P's last argument); the names must
// be letters, digits and underscores.
struct RowName
{
    template<NamedRow Row>
    std::string operator()(const testing::TestParamInfo<Row> &info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace TestSupport
