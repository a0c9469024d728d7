#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QSocketNotifier;
class QTimer;

// Tells once when a process that is not our child ends, so no exit status ever reaches us: a
// process descriptor (pidfd) reports it at once; where the kernel gives none (an older kernel, a
// seccomp filter) or polling is asked for, the process is looked at every poll interval.
class ProcessEndWatch : public QObject
{
    Q_OBJECT

public:
    enum class Method { descriptor, polling };

    ProcessEndWatch(qint64 processId, Method method, std::chrono::milliseconds pollInterval, QObject *parent = nullptr);
    ~ProcessEndWatch() override;

Q_SIGNALS:
    void ended();

private:
    bool watchDescriptor();
    void poll(std::chrono::milliseconds interval);
    void end();

    const qint64 processId_;
    int descriptor_ = -1;
    QPointer<QSocketNotifier> notifier_;
    QPointer<QTimer> timer_;
    bool ended_ = false;
};
