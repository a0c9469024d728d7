#include "JSONRPCProtocolError.h"

JSONRPCProtocolError::JSONRPCProtocolError(Kind kind, QString version) : kind_(kind), version_(std::move(version))
{
    text_ = kind_ == Kind::unsupportedVersion ? (QStringLiteral("unsupportedVersion(") + version_ + u')').toStdString()
                                              : std::string("malformedMessage");
}
