#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One of the Language Server Protocol's standard notifications from the client to the agent,
// with its params record as the JSON value that goes on the wire.
class ClientNotification
{
public:
    enum class Kind {
        didOpen,
        didChange,
        didClose,
        willSave,
        didSave,
        cancelRequest,
        setTrace,
        didChangeWatchedFiles,
        workDoneProgressCancel,
        didChangeWorkspaceFolders,
        didChangeConfiguration,
        didCreateFiles,
        didRenameFiles,
        didDeleteFiles,
        initialized,
        exit,
    };
    static constexpr int kindCount = int(Kind::exit) + 1;

    static QString methodOf(Kind kind);

    // The params record of the kind, as a JSON value (typed records convert implicitly).
    ClientNotification(Kind kind, nlohmann::json params) : kind_(kind), params_(std::move(params)) {}
    // "initialized" with its empty params record ("params": {}).
    static ClientNotification initialized() { return {Kind::initialized, nlohmann::json::object()}; }
    // "exit", which has no params ("params": null).
    static ClientNotification exit() { return {Kind::exit, nullptr}; }

    Kind kind() const { return kind_; }
    QString method() const { return methodOf(kind_); }
    const nlohmann::json &params() const { return params_; }

private:
    Kind kind_;
    nlohmann::json params_;
};
