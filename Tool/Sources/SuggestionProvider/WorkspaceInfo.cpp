/*
 * Writes both addresses as fully encoded text and reads them back in strict mode, so that
 * malformed text raises a JSON exception instead of leaving an invalid QUrl in the result.
 */
#include "WorkspaceInfo.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

namespace {

QUrl readAddress(const nlohmann::json &value)
{
    const QUrl address(value.get<QString>(), QUrl::StrictMode);
    if (!address.isValid())
        throw nlohmann::json::other_error::create(501, "not an address", &value);
    return address;
}

} // namespace

void to_json(nlohmann::json &json, const WorkspaceInfo &info)
{
    json = nlohmann::json{{"workspaceURL", info.workspaceURL.toString(QUrl::FullyEncoded)}, {"projectURL", info.projectURL.toString(QUrl::FullyEncoded)}};
}

void from_json(const nlohmann::json &json, WorkspaceInfo &info)
{
    info.workspaceURL = readAddress(json.at("workspaceURL"));
    // Read after workspaceURL is assigned, so a failure here leaves info half updated.
    info.projectURL = readAddress(json.at("projectURL"));
}
