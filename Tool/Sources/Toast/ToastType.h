#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ToastTypeNamespace {
Q_NAMESPACE
QML_NAMED_ELEMENT(ToastType)

// The kinds of toast, in this order; the overlay colours a toast by its kind.
enum class ToastType { info, warning, error };
Q_ENUM_NS(ToastType)
} // namespace ToastTypeNamespace

using ToastType = ToastTypeNamespace::ToastType;
