/*
 * Holds one settings handle for the whole process and chooses what it opens. Readers go through
 * sharedHandle, which is given openSharedUserDefaults as its opener.
 */
#include "SharedUserDefaults.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>

#include <Utils/ProcessShared.h>

namespace {

ProcessShared<UserDefaults> &sharedHandle()
{
    // A function-local static is constructed on first call, even when several threads arrive
    // together, so it does not depend on initialisation order between source files.
    static ProcessShared<UserDefaults> handle(&openSharedUserDefaults);
    return handle;
}

} // namespace

std::shared_ptr<UserDefaults> openSharedUserDefaults()
{
    const QString suiteName = appGroupSuiteName();
    if (std::shared_ptr<UserDefaults> suite = UserDefaults::suiteNamed(suiteName))
        return suite;
    Logger::service().error(
        QStringLiteral("Failed to open the shared settings suite %1; using the standard settings, which other processes do not share")
            .arg(suiteName));
    return UserDefaults::standard();
}

std::shared_ptr<UserDefaults> sharedUserDefaults()
{
    return sharedHandle().get();
}

void setSharedUserDefaults(std::shared_ptr<UserDefaults> defaults)
{
    sharedHandle().set(std::move(defaults));
}
