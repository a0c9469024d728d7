#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QSocketNotifier;
class QTimer;

namespace Platform {

// Tells once when a process that is not our child ends, so no exit status ever reaches us: a
// process descriptor (pidfd) reports it at once; where the kernel gives none (an older kernel, a
// seccomp filter) or polling is asked for, the process is looked at every poll interval.
class ProcessEndWatch : public QObject
{
    Q_OBJECT

public:
    enum class Method { descriptor, polling };

    static constexpr std::chrono::milliseconds defaultPollInterval = std::chrono::milliseconds(500);

    explicit ProcessEndWatch(qint64 processId, Method method = Method::descriptor, std::chrono::milliseconds pollInterval = defaultPollInterval,
                             QObject *parent = nullptr);
    ~ProcessEndWatch() override;

    bool hasEnded() const { return ended_; }
    // Kills the process (SIGKILL) unless it has been seen to end; through the descriptor where
    // there is one, so a process that has taken over the id of one already gone is never hit.
    void kill();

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

} // namespace Platform
