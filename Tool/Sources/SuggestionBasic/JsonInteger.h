#pragma once

#include <nlohmann/json.hpp>

#include <QtGlobal>

#include <optional>
#include <string_view>

// Reads a JSON number with an integral value that fits in 64 signed bits, however it is written
// (5, 5.0, 5e0). Unlike nlohmann's own conversion it refuses booleans and numbers with a
// fraction, which a record's integer field never holds.
qint64 readJsonInteger(const nlohmann::json &value);

// Reads a member that may be missing or null (both give an absent value) as readJsonInteger does.
void readOptionalJsonInteger(const nlohmann::json &object, std::string_view key, std::optional<qint64> &field);
