#pragma once

#include <QObject>

namespace ToastTypeNamespace {
Q_NAMESPACE

// The kinds of toast, in this order; the overlay colours a toast by its kind. Views name a kind
// by its text ("info", "warning", "error").
enum class ToastType { info, warning, error };
Q_ENUM_NS(ToastType)
} // namespace ToastTypeNamespace

using ToastType = ToastTypeNamespace::ToastType;
