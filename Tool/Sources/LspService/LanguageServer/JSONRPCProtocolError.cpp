/*
 * Composes the what() text from the kind; the base class is initialised first, so version is still
 * whole there and is moved into its member afterwards.
 */
#include "JSONRPCProtocolError.h"

JSONRPCProtocolError::JSONRPCProtocolError(Kind kind, QString version)
    : AgentLinkError(kind == Kind::unsupportedVersion ? (QStringLiteral("unsupportedVersion(") + version + u')').toStdString()
                                                      : std::string("malformedMessage")),
      kind_(kind), version_(std::move(version))
{
}
