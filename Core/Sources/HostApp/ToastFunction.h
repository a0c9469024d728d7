#pragma once

#include <Toast/ToastType.h>

#include <QString>

#include <functional>

// The toast function the window hands its parts: shows a text as a toast of the kind.
using ToastFunction = std::function<void(const QString &, ToastType)>;

// A failure the user must see: one error line of the client's log with the whole text, and an
// error toast, which shows a line or two of it.
void reportFailure(const ToastFunction &toast, const QString &text);
