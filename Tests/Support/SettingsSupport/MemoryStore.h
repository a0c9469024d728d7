#pragma once

#include <Preferences/UserDefaultsType.h>

#include <QVariantMap>

namespace TestSupport {

// A settings store in memory, for code that takes any store: what it holds and how many writes
// reached it.
class MemoryStore : public UserDefaultsType
{
public:
    std::optional<QVariant> valueForKey(const QString &key) const override
    {
        const auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : std::optional<QVariant>(*it);
    }
    void setValueForKey(const std::optional<QVariant> &value, const QString &key) override
    {
        ++writes;
        if (value && value->isValid())
            values.insert(key, *value);
        else
            values.remove(key);
    }

    QVariantMap values;
    int writes = 0;
};

} // namespace TestSupport
