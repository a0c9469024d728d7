#include "EchoRequest.h"

#include <cstring>
#include <string>

namespace {

// Walks one JSON text; every step returns false on what JSON does not allow at that place.
class JsonWalker
{
public:
    explicit JsonWalker(QByteArrayView text) : text_(text) {}

    qsizetype position() const { return position_; }
    bool atEnd()
    {
        skipSpace();
        return position_ == text_.size();
    }
    void skipSpace()
    {
        while (position_ < text_.size()
               && (text_[position_] == ' ' || text_[position_] == '\t' || text_[position_] == '\r' || text_[position_] == '\n'))
            ++position_;
    }
    // Takes the byte when it comes next (after white space).
    bool take(char expected)
    {
        skipSpace();
        if (position_ < text_.size() && text_[position_] == expected) {
            ++position_;
            return true;
        }
        return false;
    }
    // A string, from its opening quote to its closing one: the first quote after an even number
    // of backslashes. Documents travel as strings of hundreds of kilobytes, which memchr crosses
    // many times faster than a loop over their bytes.
    bool skipString()
    {
        if (!take('"'))
            return false;
        while (position_ < text_.size()) {
            const void *found = std::memchr(text_.data() + position_, '"', size_t(text_.size() - position_));
            if (!found)
                break;
            const qsizetype quote = static_cast<const char *>(found) - text_.data();
            qsizetype backslashes = 0;
            while (quote - backslashes > position_ && text_[quote - backslashes - 1] == '\\')
                ++backslashes;
            position_ = quote + 1;
            if (backslashes % 2 == 0)
                return true;
        }
        position_ = text_.size();
        return false;
    }
    // One value of any kind, nested ones included; brackets must pair up.
    bool skipValue()
    {
        skipSpace();
        std::string closers; // short enough to stay inside the string for any usual nesting
        do {
            if (position_ >= text_.size())
                return false;
            const char byte = text_[position_];
            if (byte == '"') {
                if (!skipString())
                    return false;
            } else if (byte == '{' || byte == '[') {
                closers.push_back(byte == '{' ? '}' : ']');
                ++position_;
                continue;
            } else if (byte == '}' || byte == ']') {
                if (closers.empty() || closers.back() != byte)
                    return false;
                closers.pop_back();
                ++position_;
            } else if (byte == ',' || byte == ':') {
                if (closers.empty())
                    return false;
                ++position_;
                continue;
            } else {
                // A number or a literal runs up to the next delimiter.
                const qsizetype start = position_;
                while (position_ < text_.size() && !isDelimiter(text_[position_]))
                    ++position_;
                if (position_ == start)
                    return false;
            }
            skipSpace();
        } while (!closers.empty());
        return true;
    }

private:
    static bool isDelimiter(char byte)
    {
        return byte == ',' || byte == ':' || byte == '}' || byte == ']' || byte == '"' || byte == ' ' || byte == '\t'
               || byte == '\r' || byte == '\n' || byte == '{' || byte == '[';
    }

    QByteArrayView text_;
    qsizetype position_ = 0;
};

} // namespace

std::optional<EchoRequest> EchoRequest::scan(QByteArrayView body)
{
    JsonWalker walker(body);
    if (!walker.take('{'))
        return std::nullopt;
    EchoRequest request;
    if (!walker.take('}')) {
        do {
            walker.skipSpace();
            const qsizetype nameStart = walker.position();
            if (!walker.skipString())
                return std::nullopt;
            const QByteArrayView name = body.sliced(nameStart, walker.position() - nameStart);
            if (!walker.take(':'))
                return std::nullopt;
            walker.skipSpace();
            const qsizetype valueStart = walker.position();
            if (!walker.skipValue())
                return std::nullopt;
            const QByteArrayView value = body.sliced(valueStart, walker.position() - valueStart).trimmed();
            if (name == R"("id")")
                request.id_ = value;
            else if (name == R"("method")")
                request.method_ = value;
            else if (name == R"("params")")
                request.params_ = value;
        } while (walker.take(','));
        if (!walker.take('}'))
            return std::nullopt;
    }
    if (!walker.atEnd())
        return std::nullopt;
    return request;
}

QByteArray EchoRequest::answer() const
{
    return answer(params_.isNull() ? QByteArrayView("null") : params_);
}

QByteArray EchoRequest::answer(QByteArrayView result) const
{
    QByteArray text;
    text.reserve(40 + id_.size() + result.size());
    text.append(R"({"jsonrpc":"2.0","id":)").append(id_).append(R"(,"result":)").append(result).append('}');
    return text;
}
