#pragma once

#include <QByteArray>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace TestSupport {

// Sets environment variables of this process while it lives (a variable without a value is
// unset) and gives each back the value it had, or none, when it goes.
class ScopedEnvironment
{
public:
    using Setting = std::pair<const char *, std::optional<QByteArray>>;

    explicit ScopedEnvironment(std::initializer_list<Setting> settings)
    {
        for (const auto &[name, value] : settings) {
            previous_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            apply(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        for (auto setting = previous_.rbegin(); setting != previous_.rend(); ++setting)
            apply(setting->first, setting->second);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    static void apply(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    std::vector<Setting> previous_;
};

} // namespace TestSupport
