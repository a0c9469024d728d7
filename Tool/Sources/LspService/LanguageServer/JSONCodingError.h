#pragma once

#include <QString>

#include <exception>
#include <string>

// The JSON decoder's or encoder's error: bytes that are not JSON, a value of the wrong shape for
// a record, text that is not UTF-8, a number JSON cannot carry. Its text names the fault and
// where it is, never the input, which may carry a credential.
class JSONCodingError : public std::exception
{
public:
    enum class Kind { decoding, encoding };

    JSONCodingError(Kind kind, const QString &description);
    // Describes one of nlohmann's exceptions (or any other) without quoting input.
    static JSONCodingError from(Kind kind, const std::exception &error);

    Kind kind() const { return kind_; }
    const char *what() const noexcept override { return text_.c_str(); }

private:
    Kind kind_;
    std::string text_;
};
