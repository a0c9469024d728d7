/*
 * Builds the error text from the case name and the description, for example "writeFailed: Broken
 * pipe".
 */
#include "AgentProcessError.h"

namespace {

QString caseName(AgentProcessError::Kind kind)
{
    switch (kind) {
    case AgentProcessError::Kind::launchFailed:
        return QStringLiteral("launchFailed");
    case AgentProcessError::Kind::writeFailed:
        return QStringLiteral("writeFailed");
    }
    // Reached just for a value outside the enumerators, which leaves the name empty.
    return QString();
}

} // namespace

AgentProcessError::AgentProcessError(Kind kind, const QString &description)
    : AgentLinkError((caseName(kind) + QStringLiteral(": ") + description).toStdString()), kind_(kind)
{
}
