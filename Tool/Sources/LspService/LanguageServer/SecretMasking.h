#pragma once

#include <Utils/CredentialNames.h>

#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Credentials that the agent's sign-in requests and answers carry must never reach a log line.
// A credential is the value of a member whose name CredentialNames holds, at any depth. The
// functions take nlohmann's value with members sorted or in the order written. containsCredential
// and render take a value of any depth: they keep their place in lists of their own rather than
// recursing, since the agent's standard error is read as JSON with no bound on its nesting.
class SecretMasking
{
public:
    SecretMasking() = delete;

    // What a credential's value is replaced with.
    static const char *const mask;

    // The value with every credential's value replaced by the mask. nlohmann's copy recurses once
    // per level: the value is one of the link's own, or read from a message, whose nesting the
    // reader bounds (JSONRPCCoding::deepestNesting).
    template<typename Json>
    static Json masked(const Json &value)
    {
        Json copy = value;
        forEachCredential(copy, [](Json &credential) {
            credential = mask;
            return true;
        });
        return copy;
    }

    // True when masked() would change the value.
    template<typename Json>
    static bool containsCredential(const Json &value)
    {
        return !forEachCredential(value, [](const Json &) { return false; });
    }

    // The masked value as compact JSON text, as nlohmann's dump writes it; invalid UTF-8 in it is
    // replaced, never thrown.
    template<typename Json>
    static QString render(const Json &value)
    {
        std::string text;
        // nlohmann's writer writes the texts and numbers straight into the text.
        nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(text), ' ', Json::error_handler_t::replace);
        const auto writeScalar = [&writer](const Json &scalar) { writer.dump(scalar, false, false, 0); };
        // The arrays and objects being written, innermost last, each with its next element.
        struct Open
        {
            const Json *container;
            typename Json::const_iterator next;
        };
        std::vector<Open> levels;
        const auto write = [&](const Json &item) {
            if (item.is_structured() && !item.empty()) {
                text += item.is_object() ? '{' : '[';
                levels.push_back({&item, item.cbegin()});
            } else {
                writeScalar(item);
            }
        };
        write(value);
        while (!levels.empty()) {
            Open &innermost = levels.back();
            if (innermost.next == innermost.container->cend()) {
                text += innermost.container->is_object() ? '}' : ']';
                levels.pop_back();
                continue;
            }
            if (innermost.next != innermost.container->cbegin())
                text += ',';
            const auto element = innermost.next++;
            if (innermost.container->is_object()) {
                writeScalar(Json(element.key()));
                text += ':';
                if (CredentialNames::contains(element.key())) {
                    writeScalar(Json(mask));
                    continue;
                }
            }
            write(*element);
        }
        return QString::fromStdString(text);
    }

private:
    // Hands `visit` the value of each credential member until it returns false; false when it did.
    template<typename Json, typename Visit>
    static bool forEachCredential(Json &value, Visit visit)
    {
        std::vector<Json *> pending{&value};
        while (!pending.empty()) {
            Json &current = *pending.back();
            pending.pop_back();
            if (current.is_object()) {
                for (auto member = current.begin(); member != current.end(); ++member) {
                    if (!CredentialNames::contains(member.key()))
                        pending.push_back(&member.value());
                    else if (!visit(member.value()))
                        return false;
                }
            } else if (current.is_array()) {
                for (auto &element : current)
                    pending.push_back(&element);
            }
        }
        return true;
    }
};
