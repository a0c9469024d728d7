#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QUrl>

// The workspace and the project a document belongs to.
struct WorkspaceInfo
{
    QUrl workspaceURL;
    QUrl projectURL;

    // The workspace's path.
    QString id() const { return workspaceURL.path(); }

    friend bool operator==(const WorkspaceInfo &, const WorkspaceInfo &) = default;
};

// Both addresses are required, each written as its absolute, encoded text; one that does not read
// as an address fails the decode.
void to_json(nlohmann::json &json, const WorkspaceInfo &info);
void from_json(const nlohmann::json &json, WorkspaceInfo &info);
