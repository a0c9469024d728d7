/*
 * Turns the kind of a failed installation step into the fixed text that what() returns, so a
 * caller that catches it as a plain std::exception can still log which step failed.
 */
#include "InstallError.h"

namespace {

const char *describe(InstallError::Kind kind)
{
    switch (kind) {
    case InstallError::Kind::loadDmgFailed:
        return "InstallError.loadDmgFailed";
    case InstallError::Kind::quitAppFailed:
        return "InstallError.quitAppFailed";
    case InstallError::Kind::copyAppFailed:
        return "InstallError.copyAppFailed";
    case InstallError::Kind::relaunchAppFailed:
        return "InstallError.relaunchAppFailed";
    case InstallError::Kind::deleteTempDmgFailed:
        return "InstallError.deleteTempDmgFailed";
    }
    // Reached only by a value outside the enumeration.
    return "InstallError";
}

} // namespace

InstallError::InstallError(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}
