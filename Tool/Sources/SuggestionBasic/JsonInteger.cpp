#include "JsonInteger.h"

#include <limits>
#include <string>

qint64 readJsonInteger(const nlohmann::json &value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw nlohmann::json::out_of_range::create(406, "number does not fit in 64 signed bits", &value);
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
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
