#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// Code from elsewhere in the project that may help the agent complete the document.
struct RelevantCodeSnippet
{
    QString content;
    qint64 priority = 0;
    QString filePath;

    friend bool operator==(const RelevantCodeSnippet &, const RelevantCodeSnippet &) = default;
};

// All three members are required.
void to_json(nlohmann::json &json, const RelevantCodeSnippet &snippet);
void from_json(const nlohmann::json &json, RelevantCodeSnippet &snippet);
