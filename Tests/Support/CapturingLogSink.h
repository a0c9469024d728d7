#pragma once

#include <Platform/OsLog.h>

#include <QMutex>
#include <QStringList>

#include <memory>

namespace TestSupport {

struct CapturedLogEntry
{
    Platform::OsLogType type;
    QString subsystem;
    QString category;
    QString message;
};

// Stands in for the journal while installed; restores it when destroyed.
class CapturingLogSink : public Platform::OsLogSink
{
public:
    static std::shared_ptr<CapturingLogSink> install();
    ~CapturingLogSink() override = default;

    void write(Platform::OsLogType type, const QString &subsystem, const QString &category, const QString &message) override;

    QList<CapturedLogEntry> entries() const;
    // The messages of the entries that contain the text.
    QStringList messagesContaining(const QString &text) const;
    void clear();

private:
    mutable QMutex mutex_;
    QList<CapturedLogEntry> entries_;
};

// Installs a capturing sink for one test's scope.
class ScopedLogCapture
{
public:
    ScopedLogCapture() : sink_(CapturingLogSink::install()) {}
    ~ScopedLogCapture() { Platform::OsLog::setSink(nullptr); }
    CapturingLogSink &operator*() const { return *sink_; }
    CapturingLogSink *operator->() const { return sink_.get(); }

private:
    std::shared_ptr<CapturingLogSink> sink_;
};

} // namespace TestSupport
