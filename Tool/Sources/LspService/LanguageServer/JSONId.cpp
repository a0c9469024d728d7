#include "JSONId.h"

#include <Utils/JsonSupport.h>

#include <cmath>
#include <limits>

QString JSONId::key() const
{
    return isNumber() ? QString::number(number()) : text();
}

void to_json(nlohmann::json &json, const JSONId &id)
{
    if (id.isNumber())
        json = id.number();
    else
        json = id.text();
}

void from_json(const nlohmann::json &json, JSONId &id)
{
    using Json = nlohmann::json;
    switch (json.type()) {
    case Json::value_t::number_integer:
        id = JSONId(json.get<qint64>());
        return;
    case Json::value_t::number_unsigned:
        if (json.get<quint64>() <= quint64(std::numeric_limits<qint64>::max())) {
            id = JSONId(json.get<qint64>());
            return;
        }
        break;
    case Json::value_t::number_float: {
        const double value = json.get<double>();
        if (std::trunc(value) == value && std::abs(value) < 9.2e18) {
            id = JSONId(static_cast<qint64>(value));
            return;
        }
        break;
    }
    case Json::value_t::string:
        id = JSONId(json.get<QString>());
        return;
    default:
        break;
    }
    throw Json::type_error::create(302, "an id must be an integer or a text", &json);
}
