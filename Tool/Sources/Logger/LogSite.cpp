#include "LogSite.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool isIdentifierCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isOpening(char c)
{
    return c == '(' || c == '<' || c == '[' || c == '{';
}

bool isClosing(char c)
{
    return c == ')' || c == '>' || c == ']' || c == '}';
}

// The index just past the bracketed group that opens at `open`.
std::size_t skipGroup(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (isOpening(text[i]))
            ++depth;
        else if (isClosing(text[i]) && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// `i` is just past the word "operator"; returns the index of the parameter list that follows
// the operator's name ("()", "<<", "->", " bool", " new[]", ...).
std::size_t skipOperatorName(std::string_view text, std::size_t i)
{
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("()") || rest.starts_with("[]"))
        return i + 2;
    while (i < text.size() && text[i] != '(')
        i = text[i] == '<' && rest.starts_with(' ') ? skipGroup(text, i) : i + 1;
    return i;
}

// `i` is just past a parameter list; returns the index past the qualifiers that may follow it
// (" const", " volatile", " &", " &&", " noexcept").
std::size_t skipQualifiers(std::string_view text, std::size_t i)
{
    static constexpr std::string_view qualifiers[] = {" const", " volatile", " &&", " &", " noexcept"};
    const auto startsQualifier = [&](std::string_view qualifier) { return text.substr(i).starts_with(qualifier); };
    for (auto found = std::ranges::find_if(qualifiers, startsQualifier); found != std::ranges::end(qualifiers);
         found = std::ranges::find_if(qualifiers, startsQualifier))
        i += found->size();
    return i;
}

bool startsOperatorName(std::string_view text, std::size_t i)
{
    constexpr std::string_view word = "operator";
    return text.substr(i).starts_with(word) && (i + word.size() == text.size() || !isIdentifierCharacter(text[i + word.size()]));
}

// A call site logs again and again with the same compiler-supplied texts: each is converted
// once per thread and kept under its address.
using ConvertedTexts = QHash<const char *, QString>;

QString convertedOnce(ConvertedTexts &converted, const char *text, QString (*convert)(const char *))
{
    auto found = converted.constFind(text);
    if (found == converted.cend())
        found = converted.insert(text, convert(text));
    return *found;
}

QString fileName(const char *name)
{
    return QString::fromUtf8(name);
}

thread_local ConvertedTexts fileNames;
thread_local ConvertedTexts functionNames;

} // namespace

LogSite::LogSite(QString file, unsigned line, QString function)
    : file(std::move(file)), line(line), function(std::move(function))
{
}

LogSite::LogSite(const std::source_location &location)
    : file(convertedOnce(fileNames, location.file_name(), &fileName)),
      line(location.line()),
      function(convertedOnce(functionNames, location.function_name(), &LogSite::readableFunction))
{
}

QString LogSite::readableFunction(const char *signature)
{
    std::string_view text(signature);
    if (const std::size_t bindings = text.rfind(" [with "); bindings != std::string_view::npos)
        text = text.substr(0, bindings);

    // Walks the name's components, separated by "::" outside brackets. A space outside brackets
    // ends a return type or specifier, so what was gathered before it is dropped. The name ends
    // with the first parameter list not followed by "::" (a local scope such as a lambda's).
    std::vector<std::string_view> components;
    std::size_t start = 0;
    std::size_t i = 0;
    // After a parameter list (and its qualifiers) or a lambda: either "::" and a further
    // component, or the end.
    const auto closeComponent = [&](std::string_view component) {
        components.push_back(component);
        const std::size_t next = skipQualifiers(text, i);
        if (!text.substr(next).starts_with("::"))
            return true;
        start = i = next + 2;
        return false;
    };
    bool complete = false;
    while (i < text.size() && !complete) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(' ')) {
            components.clear();
            start = ++i;
        } else if (rest.starts_with("::")) {
            components.push_back(text.substr(start, i - start));
            start = i += 2;
        } else if (i == start && startsOperatorName(text, i)) {
            i = skipOperatorName(text, i + std::string_view("operator").size());
        } else if (i == start && rest.starts_with("<lambda")) {
            i = skipGroup(text, i);
            complete = closeComponent("<lambda>");
        } else if (rest.starts_with('(')) {
            const std::string_view name = text.substr(start, i - start);
            i = skipGroup(text, i);
            // "decltype(auto) f()": the group belongs to the return type.
            if (name != "decltype")
                complete = closeComponent(name);
        } else if (isOpening(text[i])) {
            i = skipGroup(text, i);
        } else {
            ++i;
        }
    }

    const auto isEmpty = [](std::string_view component) { return component.empty(); };
    if (!complete || components.empty() || std::ranges::any_of(components, isEmpty))
        return QString::fromUtf8(signature);
    QString readable;
    for (const std::string_view component : components) {
        if (!readable.isEmpty())
            readable += QStringLiteral("::");
        readable += QString::fromUtf8(component.data(), qsizetype(component.size()));
    }
    return readable;
}

LogSite LogSite::named(const char *function, const std::source_location &location)
{
    return LogSite(QString::fromUtf8(location.file_name()), location.line(), QString::fromUtf8(function));
}
