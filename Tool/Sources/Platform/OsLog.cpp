#include "OsLog.h"

#include "JournalSink.h"

#include <atomic>

namespace Platform {

namespace {

std::shared_ptr<OsLogSink> journal()
{
    static const auto sink = std::make_shared<JournalSink>();
    return sink;
}

std::atomic<std::shared_ptr<OsLogSink>> &currentSink()
{
    static std::atomic<std::shared_ptr<OsLogSink>> sink{journal()};
    return sink;
}

// Read once, like a logging configuration the system reads at start.
bool keepsDebugEntries()
{
    static const bool keeps = qEnvironmentVariableIntValue("NAVELLO_DEBUG_LOG") != 0;
    return keeps;
}

} // namespace

// The journal stores debug entries like any other, and a debug line can carry a whole document
// the user edits: unless debug logging is turned on they stay out, as the unified log the product
// was designed for keeps them in memory only.
void OsLog::write(OsLogType type, const QString &subsystem, const QString &category, const LogText &message)
{
    if (type == OsLogType::Debug && !keepsDebugEntries())
        return;
    currentSink().load()->writeText(type, subsystem, category, message);
}

void OsLog::setSink(std::shared_ptr<OsLogSink> sink)
{
    currentSink().store(sink ? std::move(sink) : journal());
}

} // namespace Platform
