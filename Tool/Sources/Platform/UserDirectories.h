#pragma once

#include <QString>

namespace Platform {

// The roots of every per-user location the product names. They come from the environment on
// each call, so tests redirect them through HOME and the XDG variables.
QString homeDirectory();
QString configHome();   // $XDG_CONFIG_HOME, else ~/.config
QString dataHome();     // $XDG_DATA_HOME, else ~/.local/share

} // namespace Platform
