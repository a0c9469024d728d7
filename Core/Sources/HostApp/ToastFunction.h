#pragma once

#include <Toast/ToastType.h>

#include <QString>

#include <functional>

// The toast function the window hands its parts: shows a text as a toast of the kind.
using ToastFunction = std::function<void(const QString &, ToastType)>;
