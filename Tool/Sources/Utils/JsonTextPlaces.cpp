#include "JsonTextPlaces.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <vector>

namespace {

using Json = nlohmann::json;

// Hands the text to nlohmann's reader and notes how far it has read, so that the reader's events
// know where in the text they happen.
class CountingIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CountingIterator(const char *at, const char **readUpTo) : at_(at), readUpTo_(readUpTo) {}

    reference operator*() const { return *at_; }
    CountingIterator &operator++()
    {
        *readUpTo_ = ++at_;
        return *this;
    }
    CountingIterator operator++(int)
    {
        const CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator &other) const { return at_ == other.at_; }

private:
    const char *at_;
    const char **readUpTo_;
};

// Follows the reader's events with the key path of the value being read and where it starts.
class PlaceReader final : public nlohmann::json_sax<Json>
{
public:
    PlaceReader(QByteArrayView text, const char *const *readUpTo, std::optional<std::string_view> wanted)
        : text_(text), readUpTo_(readUpTo), afterLastEvent_(text.begin()), wanted_(wanted)
    {
    }

    std::optional<std::size_t> faultByte() const { return faultByte_; }
    std::optional<std::size_t> wantedByte() const { return wantedByte_; }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t &) override { return scalar(); }
    bool string(string_t &) override { return scalar(); }
    bool binary(binary_t &) override { return scalar(); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t &name) override
    {
        levels_.back().key = name;
        levels_.back().inMember = true;
        return passed();
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        faultByte_ = valueStart();
        return false;
    }

private:
    struct Level
    {
        bool object = false;
        bool inMember = false;
        std::string key;
        std::size_t index = 0;
    };

    bool scalar()
    {
        reached();
        completed();
        return passed();
    }
    bool open(bool object)
    {
        reached();
        levels_.emplace_back().object = object;
        return passed();
    }
    bool close()
    {
        levels_.pop_back();
        completed();
        return passed();
    }

    void reached()
    {
        if (wanted_ && keyPath() == *wanted_)
            wantedByte_ = valueStart();
    }
    void completed()
    {
        if (levels_.empty())
            return;
        Level &level = levels_.back();
        if (level.object)
            level.inMember = false;
        else
            ++level.index;
    }
    bool passed()
    {
        afterLastEvent_ = *readUpTo_;
        return true;
    }

    std::string keyPath() const
    {
        Json::json_pointer path;
        for (const Level &level : levels_) {
            if (!level.object)
                path.push_back(std::to_string(level.index));
            else if (level.inMember)
                path.push_back(level.key);
        }
        return path.to_string();
    }

    // The reader has read a token past the last event, and for a number one byte more (to see
    // where it ends): the next value starts at the first byte after that which is no white
    // space and no separator. At the start the reader skips a byte order mark.
    std::size_t valueStart() const
    {
        const char *at = afterLastEvent_;
        if (at == text_.begin() && text_.startsWith("\xEF\xBB\xBF"))
            at += 3;
        while (at < text_.end() && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == ',' || *at == ':'))
            ++at;
        return std::size_t(at - text_.begin()) + 1;
    }

    QByteArrayView text_;
    const char *const *readUpTo_;
    const char *afterLastEvent_;
    std::optional<std::string_view> wanted_;
    std::vector<Level> levels_;
    std::optional<std::size_t> faultByte_;
    std::optional<std::size_t> wantedByte_;
};

struct Reading
{
    std::optional<std::size_t> faultByte;
    std::optional<std::size_t> wantedByte;
};

Reading read(QByteArrayView text, std::optional<std::string_view> wanted)
{
    const char *readUpTo = text.begin();
    PlaceReader reader(text, &readUpTo, wanted);
    Json::sax_parse(CountingIterator(text.begin(), &readUpTo), CountingIterator(text.end(), &readUpTo), &reader);
    return {reader.faultByte(), reader.wantedByte()};
}

} // namespace

std::optional<std::size_t> JsonTextPlaces::faultByteOf(QByteArrayView text)
{
    return read(text, std::nullopt).faultByte;
}

std::optional<std::size_t> JsonTextPlaces::valueByteOf(QByteArrayView text, std::string_view keyPath)
{
    const Reading reading = read(text, keyPath);
    return reading.faultByte ? std::nullopt : reading.wantedByte;
}
