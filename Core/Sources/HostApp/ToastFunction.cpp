/*
 * Logs a failure first, then shows it as a toast.
 */
#include "ToastFunction.h"

#include <Logger/Logger.h>

void reportFailure(const ToastFunction &toast, const QString &text)
{
    Logger::client().error(text);
    toast(text, ToastType::error);
}
