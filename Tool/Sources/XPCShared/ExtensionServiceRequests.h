/*
 * Ties each request's endpoint name to the type of its reply and to its JSON conversions, the
 * parts ExtensionServiceRequestType demands. The serving side compares the endpoint first, and
 * only then decodes the body and encodes the ResponseBody.
 */
#pragma once

#include "NoResponse.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

// The library's typed requests of the extension service.
namespace ExtensionServiceRequests {

struct OpenExtensionManager
{
    using ResponseBody = NoResponse;
    static inline const QString endpoint = QStringLiteral("OpenExtensionManager");

    friend void to_json(nlohmann::json &json, const OpenExtensionManager &);
    // Reads nothing, so every body that parses as JSON is accepted, even null or an array.
    friend void from_json(const nlohmann::json &, OpenExtensionManager &) {}
};

struct GetExtensionSuggestionServices
{
    struct ServiceInfo
    {
        QString bundleIdentifier;
        QString name;

        friend bool operator==(const ServiceInfo &, const ServiceInfo &) = default;
    };

    using ResponseBody = QList<ServiceInfo>;
    static inline const QString endpoint = QStringLiteral("GetExtensionSuggestionServices");

    friend void to_json(nlohmann::json &json, const GetExtensionSuggestionServices &);
    friend void from_json(const nlohmann::json &, GetExtensionSuggestionServices &) {}
};

// Declared in this namespace so that argument-dependent lookup finds them for each list element.
void to_json(nlohmann::json &json, const GetExtensionSuggestionServices::ServiceInfo &info);
void from_json(const nlohmann::json &json, GetExtensionSuggestionServices::ServiceInfo &info);

} // namespace ExtensionServiceRequests
