#pragma once

#include "SharedUserDefaults.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace AppStorageDetail {

// How a setting's value looks to a view: itself, except that an enumeration shows its raw value
// (an integer or a text), which a view can bind to.
template<SettingValue T>
QVariant present(const T &value)
{
    if constexpr (OptionalStorable<T>)
        return value ? present(*value) : QVariant();
    else if constexpr (std::is_enum_v<T>)
        return QVariant::fromValue(rawValue(value));
    else if constexpr (std::integral<T> && !std::same_as<T, bool>)
        return QVariant(qlonglong(value));
    else
        return QVariant::fromValue(value);
}

inline bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The value a view hands back; nothing when it is not one of the setting's (the write is then
// dropped). A view's numbers may come as integers or reals.
template<SettingValue T>
std::optional<T> accept(const QVariant &value)
{
    if constexpr (OptionalStorable<T>) {
        if (!value.isValid() || value.isNull())
            return T();
        auto wrapped = accept<typename T::value_type>(value);
        return wrapped ? std::optional<T>(T(std::move(*wrapped))) : std::nullopt;
    } else {
        if (value.metaType() == QMetaType::fromType<T>())
            return value.value<T>();
        if constexpr (IntegerRawRepresentable<T>) {
            if (isNumber(value) && value.toDouble() == double(value.toLongLong()))
                return fromRawValue<T>(value.toLongLong());
        } else if constexpr (TextRawRepresentable<T> && std::is_enum_v<T>) {
            if (value.typeId() == QMetaType::QString)
                return fromRawValue<T>(value.toString());
        } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
            if (isNumber(value) && value.toDouble() == double(value.toLongLong()))
                return StoredForm::asIs<T>(QVariant(value.toLongLong()));
        } else if constexpr (std::same_as<T, double>) {
            if (isNumber(value))
                return value.toDouble();
        }
        return std::nullopt;
    }
}

} // namespace AppStorageDetail

// A view's binding to one setting of the shared suite, named by key path. `value` reads the
// setting as the typed reader does (the key's default while nothing usable is stored), a write
// stores it at once in the setting's stored form, and valueChanged() follows every change of the
// key, from this process or another one. Usable from QML as an object property.
class AppStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString key READ key CONSTANT)

public:
    template<KeyPath Path>
        requires ReadablePreferenceKey<KeyOf<Path>> && SettingValue<ValueOf<Path>>
    explicit AppStorage(Path path, QObject *parent = nullptr)
        : AppStorage(
              resolveKeyPath(path).key(),
              [path](const UserDefaultsType &store) { return AppStorageDetail::present(store.value(path)); },
              [](const QVariant &value) -> std::optional<QVariant> {
                  auto accepted = AppStorageDetail::accept<ValueOf<Path>>(value);
                  if (!accepted)
                      return std::nullopt;
                  return StoredForm::write(*accepted);
              },
              parent)
    {
    }

    QString key() const { return key_; }
    QVariant value() const;
    void setValue(const QVariant &value);

signals:
    void valueChanged();

private:
    using Reader = std::function<QVariant(const UserDefaultsType &)>;
    // The stored object for a view's value; nothing when the value is not the setting's.
    using Converter = std::function<std::optional<QVariant>(const QVariant &)>;

    AppStorage(QString key, Reader read, Converter toStored, QObject *parent);

    std::shared_ptr<UserDefaults> store_;
    QString key_;
    Reader read_;
    Converter toStored_;
};
