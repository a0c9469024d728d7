#pragma once

#include <nlohmann/json.hpp>

#include <QtGlobal>

// Reads a JSON integer that must fit in 64 signed bits. Unlike nlohmann's own conversion it
// refuses booleans and numbers with a fraction, which a record's integer field never holds.
qint64 readJsonInteger(const nlohmann::json &value);
