#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Places in a JSON text, found by reading it once more with nlohmann's reader, the reader whose
// outcome counts. A key path is a JSON pointer ("/lines/3"; empty for the whole value) as
// nlohmann's diagnostics write one; a byte is counted from 1, as nlohmann's parse errors count.
class JsonTextPlaces
{
public:
    JsonTextPlaces() = delete;

    // The first byte of the value being read where reading stops at a fault; absent when the
    // text reads without one.
    static std::optional<std::size_t> faultByteOf(QByteArrayView text);

    // The first byte of the value at the key path; where keys repeat, of the last one, the one
    // the reader keeps. Absent when the text holds no value there.
    static std::optional<std::size_t> valueByteOf(QByteArrayView text, std::string_view keyPath);
};
