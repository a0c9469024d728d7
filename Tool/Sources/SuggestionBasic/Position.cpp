/*
 * Gives a position its display text, hash and JSON form; reading JSON needs both keys, each with
 * an integral number.
 */
#include "Position.h"

#include "JsonInteger.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

QString Position::readableText() const
{
    return QStringLiteral("[%1, %2]").arg(line + 1).arg(character);
}

size_t qHash(const Position &position, size_t seed) noexcept
{
    // Covers the same two fields as equality, so equal positions hash alike.
    return qHashMulti(seed, position.line, position.character);
}

void to_json(nlohmann::json &json, const Position &position)
{
    json = nlohmann::json{{"line", position.line}, {"character", position.character}};
}

void from_json(const nlohmann::json &json, Position &position)
{
    position.line = readJsonInteger(json.at("line"));
    position.character = readJsonInteger(json.at("character"));
}
