/*
 * Maps each failure case to a fixed text, which becomes the exception's what().
 */
#include "SignInError.h"

SignInError::SignInError(Case errorCase) : std::runtime_error(text(errorCase)), case_(errorCase) {}

const char *SignInError::text(Case errorCase)
{
    switch (errorCase) {
    case Case::noVerificationAddress:
        return "sign-in not started: the device reply has no usable verification address";
    case Case::noDeviceCode:
        return "sign-in not started: the device reply has no device code";
    case Case::noSignInAddress:
        return "sign-in not started: the auth-state reply has no usable sign-in address";
    case Case::noState:
        return "sign-in not started: the auth-state reply has no state";
    case Case::browserNotOpened:
        // Says that sign-in failed because the browser could not be opened; description() decodes
        // it as UTF-8.
        return "登录失败：无法打开浏览器";
    }
    // Reached only for a value outside the enumerators.
    return "sign-in not started";
}
