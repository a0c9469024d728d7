#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <variant>

// A JSON-RPC identifier: a number or a text, kept as received.
class JSONId
{
public:
    JSONId() : value_(qint64(0)) {}
    JSONId(qint64 number) : value_(number) {}
    JSONId(QString text) : value_(std::move(text)) {}

    bool isNumber() const { return std::holds_alternative<qint64>(value_); }
    qint64 number() const { return std::get<qint64>(value_); }
    QString text() const { return std::get<QString>(value_); }

    // The key a waiting request is filed under: a number in decimal, a text unchanged, so the
    // text "7" and the number 7 name the same request.
    QString key() const;

    friend bool operator==(const JSONId &, const JSONId &) = default;

private:
    std::variant<qint64, QString> value_;
};

void to_json(nlohmann::json &json, const JSONId &id);
// Accepts a number as readJsonInteger() reads one, or a text; anything else throws nlohmann's
// exception.
void from_json(const nlohmann::json &json, JSONId &id);
