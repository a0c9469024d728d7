#pragma once

#include "KeyPath.h"
#include "StoredForm.h"

#include <QString>
#include <QVariant>

#include <optional>

// A settings store: objects of property-list types under text keys. The typed operations below
// name a setting by key path and are written once against the two raw operations, so every store
// serves (the shared suite, a test store, ...). None of them throws; a read never writes.
class UserDefaultsType
{
public:
    virtual ~UserDefaultsType() = default;

    // The object stored under the key, or nothing.
    virtual std::optional<QVariant> valueForKey(const QString &key) const = 0;
    // Stores the object under the key; nothing (or an invalid QVariant) removes the key.
    virtual void setValueForKey(const std::optional<QVariant> &value, const QString &key) = 0;

    // The stored value when it has the key's stored form, else the key's default.
    template<KeyPath Path>
        requires ReadablePreferenceKey<KeyOf<Path>> && SettingValue<ValueOf<Path>>
    ValueOf<Path> value(Path path) const
    {
        const KeyOf<Path> key = resolveKeyPath(path);
        const std::optional<QVariant> object = valueForKey(key.key());
        if (!object)
            return key.defaultValue();
        std::optional<ValueOf<Path>> value = StoredForm::read<ValueOf<Path>>(*object);
        return value ? std::move(*value) : key.defaultValue();
    }

    // Stores the value in its stored form under the key.
    template<KeyPath Path>
        requires UserDefaultPreferenceKey<KeyOf<Path>> && SettingValue<ValueOf<Path>>
    void set(const ValueOf<Path> &value, Path path)
    {
        setValueForKey(StoredForm::write(value), resolveKeyPath(path).key());
    }

    // Stores the key's default when nothing at all is stored under the key.
    template<KeyPath Path>
        requires UserDefaultPreferenceKey<KeyOf<Path>> && UserDefaultsStorable<ValueOf<Path>>
    void storeDefaultIfMissing(Path path)
    {
        const KeyOf<Path> key = resolveKeyPath(path);
        if (!valueForKey(key.key()))
            setValueForKey(StoredForm::write(key.defaultValue()), key.key());
    }

    // Stores the value when nothing at all is stored under the key.
    template<KeyPath Path>
        requires UserDefaultPreferenceKey<KeyOf<Path>> && UserDefaultsStorable<ValueOf<Path>>
    void storeIfMissing(const ValueOf<Path> &value, Path path)
    {
        const KeyOf<Path> key = resolveKeyPath(path);
        if (!valueForKey(key.key()))
            setValueForKey(StoredForm::write(value), key.key());
    }

    // For an enumeration, absent stores the default's raw value.
    template<KeyPath Path>
        requires UserDefaultPreferenceKey<KeyOf<Path>> && RawRepresentable<ValueOf<Path>> && std::is_enum_v<ValueOf<Path>>
    void storeIfMissing(const std::optional<ValueOf<Path>> &value, Path path)
    {
        const KeyOf<Path> key = resolveKeyPath(path);
        if (!valueForKey(key.key()))
            setValueForKey(StoredForm::write(value.value_or(key.defaultValue())), key.key());
    }
};
