#include "SharedUserDefaults.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>

#include <QMutex>

namespace {

struct SharedHandle
{
    QMutex mutex;
    std::shared_ptr<UserDefaults> defaults;
};

SharedHandle &sharedHandle()
{
    static SharedHandle handle;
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
    SharedHandle &handle = sharedHandle();
    QMutexLocker locker(&handle.mutex);
    if (!handle.defaults)
        handle.defaults = openSharedUserDefaults();
    return handle.defaults;
}

void setSharedUserDefaults(std::shared_ptr<UserDefaults> defaults)
{
    SharedHandle &handle = sharedHandle();
    QMutexLocker locker(&handle.mutex);
    handle.defaults = std::move(defaults);
}
