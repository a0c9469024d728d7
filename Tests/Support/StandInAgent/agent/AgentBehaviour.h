#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// What the stand-in agent does when one message of a method arrives, in this order: send the
// notifications, write the standard-error text and the raw output, stop reading its input, wait,
// then exit or answer.
struct AgentBehaviour
{
    std::vector<nlohmann::ordered_json> notifications;
    QByteArray standardError;
    QByteArray rawOutput;
    bool stopReading = false;
    int delayMs = 0;
    std::optional<int> exitCode;
    bool noAnswer = false;
    std::optional<nlohmann::ordered_json> result;
    std::optional<nlohmann::ordered_json> error;

    // Throws nlohmann's errors on a value of the wrong kind.
    static AgentBehaviour fromJson(const nlohmann::ordered_json &json);
};
