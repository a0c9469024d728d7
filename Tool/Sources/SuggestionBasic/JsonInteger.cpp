/*
 * Reads JSON numbers as 64-bit signed integers, throwing nlohmann's own exceptions for a wrong
 * type or a value out of range. The optional reader settles missing and null members itself and
 * leaves other values to the strict one.
 */
#include "JsonInteger.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

nlohmann::json::out_of_range doesNotFit(const nlohmann::json &value)
{
    return nlohmann::json::out_of_range::create(406, "number does not fit in 64 signed bits", &value);
}

} // namespace

qint64 readJsonInteger(const nlohmann::json &value)
{
    // Tested first because is_number_integer is also true for unsigned numbers, and converting one
    // above the signed maximum would change its value.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw doesNotFit(value);
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 5.0 and 1e3 are integers written another way; a NaN is none.
        if (std::trunc(number) == number) {
            // -2^63 and 2^63, both exact as doubles.
            constexpr double bound = 9223372036854775808.0;
            // The bounds differ because -2^63 fits in 64 signed bits and 2^63 does not. Infinity
            // equals its own truncation, so it gets this far and is refused here.
            if (number < -bound || number >= bound)
                throw doesNotFit(value);
            return static_cast<qint64>(number);
        }
    }
    throw nlohmann::json::type_error::create(302, std::string("type must be an integer, but is ") + value.type_name(), &value);
}

void readOptionalJsonInteger(const nlohmann::json &object, std::string_view key, std::optional<qint64> &field)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        field.reset();
    else
        field = readJsonInteger(*it);
}
