#pragma once

#include "UserDefaults.h"

#include <memory>

// The settings suite every process of the product shares, named appGroupSuiteName(). Opened on
// first use (once, whichever threads ask) and kept for the rest of the process.
std::shared_ptr<UserDefaults> sharedUserDefaults();
// Replaces the process's handle, before other threads use the settings (tests point it at a
// suite of their own).
void setSharedUserDefaults(std::shared_ptr<UserDefaults> defaults);

// Opens the suite named appGroupSuiteName(); when that name is refused, logs one error line and
// falls back to the application's standard settings, which the other processes do not see.
std::shared_ptr<UserDefaults> openSharedUserDefaults();
