#pragma once

#include "AgentLinkError.h"

#include <QByteArrayView>
#include <QString>

// The JSON decoder's or encoder's error: bytes that are not JSON, a value of the wrong shape for
// a record, text that is not UTF-8, a number JSON cannot carry. Its text names the fault and
// where it is, never the input, which may carry a credential.
class JSONCodingError : public AgentLinkError
{
public:
    enum class Kind { decoding, encoding };

    JSONCodingError(Kind kind, const QString &description);
    // Describes one of nlohmann's exceptions (or any other) without quoting input; with the text
    // that was read, the description names the byte of the fault as well.
    static JSONCodingError from(Kind kind, const std::exception &error, QByteArrayView text = {});

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
