#pragma once

#include <QString>

#include <stdexcept>

// Failures of the agent service itself (those of the agent link are the link's own errors).
class LspServiceError : public std::runtime_error
{
public:
    enum class Kind {
        agentExecutableMissing, // the bundle holds no agent for this machine
        documentUnreadable,     // a document cannot be read, or is not UTF-8 text
    };

    LspServiceError(Kind kind, const QString &description);

    Kind kind() const { return kind_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};
