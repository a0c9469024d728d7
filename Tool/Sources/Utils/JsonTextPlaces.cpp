#include "JsonTextPlaces.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

// The reference tokens of a JSON pointer, unescaped as the reader's keys are; absent for text
// that is no JSON pointer, which names no value.
std::optional<std::vector<std::string>> tokensOf(std::string_view keyPath)
{
    try {
        Json::json_pointer pointer{std::string(keyPath)};
        std::vector<std::string> tokens;
        for (; !pointer.empty(); pointer.pop_back())
            tokens.push_back(pointer.back());
        std::reverse(tokens.begin(), tokens.end());
        return tokens;
    } catch (const Json::parse_error &) {
        return std::nullopt;
    }
}

// Follows the reader's events with where the value being read starts and, against a wanted key
// path, how many of the outer levels lead along it. An event moves only the deepest level, so it
// costs the same however deep the text nests, where comparing the whole path at every value would
// cost the depth each time.
class PlaceReader final : public nlohmann::json_sax<Json>
{
public:
    PlaceReader(QByteArrayView text, const char *const *readUpTo, std::optional<std::vector<std::string>> wanted)
        : text_(text), readUpTo_(readUpTo), afterLastEvent_(text.begin()), wanted_(std::move(wanted))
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
        movedTo(name);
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
        levels_.push_back({object, 0});
        movedOn();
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
        if (wanted_ && levels_.size() == wanted_->size() && leadingLevels_ == levels_.size())
            wantedByte_ = valueStart();
    }
    void completed()
    {
        if (levels_.empty())
            return;
        if (!levels_.back().object)
            ++levels_.back().index;
        movedOn();
    }
    bool passed()
    {
        afterLastEvent_ = *readUpTo_;
        return true;
    }

    // The deepest level has moved on: an array to its next element, an object to before its next
    // key.
    void movedOn()
    {
        const Level &level = levels_.back();
        if (level.object)
            movedTo(std::nullopt);
        else
            movedTo(std::to_string(level.index));
    }
    // The deepest level has moved to the member of that name (an element's index), or to none:
    // the levels above it lead along the wanted path as far as they did, and it may lead one
    // level further. Only here is a name compared, once per member.
    void movedTo(std::optional<std::string_view> member)
    {
        if (!wanted_)
            return;
        const std::size_t deepest = levels_.size() - 1;
        leadingLevels_ = std::min(leadingLevels_, deepest);
        if (member && leadingLevels_ == deepest && deepest < wanted_->size() && (*wanted_)[deepest] == *member)
            leadingLevels_ = levels_.size();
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
    std::optional<std::vector<std::string>> wanted_;
    std::vector<Level> levels_;
    // How many of the outer levels have their member at the wanted path's token of that level.
    std::size_t leadingLevels_ = 0;
    std::optional<std::size_t> faultByte_;
    std::optional<std::size_t> wantedByte_;
};

struct Reading
{
    std::optional<std::size_t> faultByte;
    std::optional<std::size_t> wantedByte;
};

Reading read(QByteArrayView text, std::optional<std::vector<std::string>> wanted)
{
    const char *readUpTo = text.begin();
    PlaceReader reader(text, &readUpTo, std::move(wanted));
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
    std::optional<std::vector<std::string>> wanted = tokensOf(keyPath);
    if (!wanted)
        return std::nullopt;
    const Reading reading = read(text, std::move(wanted));
    return reading.faultByte ? std::nullopt : reading.wantedByte;
}
