/*
 * An exception for a failed installation step that carries the step as a value; two errors are
 * equal when their kinds are.
 */
#pragma once

#include <QString>

#include <stdexcept>

// The failed step of an installation.
class InstallError : public std::runtime_error
{
public:
    enum class Kind { loadDmgFailed, quitAppFailed, copyAppFailed, relaunchAppFailed, deleteTempDmgFailed };

    explicit InstallError(Kind kind);

    Kind kind() const { return kind_; }
    bool operator==(const InstallError &other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};
