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

} // namespace

void OsLog::write(OsLogType type, const QString &subsystem, const QString &category, const LogText &message)
{
    currentSink().load()->writeText(type, subsystem, category, message);
}

void OsLog::setSink(std::shared_ptr<OsLogSink> sink)
{
    currentSink().store(sink ? std::move(sink) : journal());
}

} // namespace Platform
