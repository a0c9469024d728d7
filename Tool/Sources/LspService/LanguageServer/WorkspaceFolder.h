#pragma once

#include <Utils/JsonSupport.h>

#include <QString>

// A folder of the workspace, by address and display name.
struct WorkspaceFolder
{
    QString uri;
    QString name;

    friend bool operator==(const WorkspaceFolder &, const WorkspaceFolder &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(WorkspaceFolder, uri, name)
