#include "ProcessEndWatch.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

// A process that has ended but is not yet reaped still exists; the parent of a detached process
// may be slow to reap it, or never do.
bool runs(qint64 processId)
{
    if (::kill(pid_t(processId), 0) != 0 && errno == ESRCH)
        return false;
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    // The state follows the parenthesised program name, which may hold any character.
    const QByteArray line = status.readLine();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < 2 || state >= line.size() || (line.at(state) != 'Z' && line.at(state) != 'X');
}

} // namespace

ProcessEndWatch::ProcessEndWatch(qint64 processId, Method method, std::chrono::milliseconds pollInterval, QObject *parent)
    : QObject(parent), processId_(processId)
{
    if (method == Method::descriptor && watchDescriptor())
        return;
    poll(pollInterval);
}

ProcessEndWatch::~ProcessEndWatch()
{
    delete notifier_;
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool ProcessEndWatch::watchDescriptor()
{
    descriptor_ = int(::syscall(SYS_pidfd_open, pid_t(processId_), 0));
    if (descriptor_ < 0)
        return false;
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ProcessEndWatch::end);
    return true;
}

void ProcessEndWatch::poll(std::chrono::milliseconds interval)
{
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!runs(processId_))
            end();
    });
    timer_->start(interval);
}

void ProcessEndWatch::kill()
{
    if (ended_)
        return;
    if (descriptor_ >= 0)
        ::syscall(SYS_pidfd_send_signal, descriptor_, SIGKILL, nullptr, 0);
    else if (runs(processId_))
        ::kill(pid_t(processId_), SIGKILL);
}

void ProcessEndWatch::end()
{
    if (ended_)
        return;
    ended_ = true;
    if (notifier_)
        notifier_->setEnabled(false);
    if (timer_)
        timer_->stop();
    Q_EMIT ended();
}

} // namespace Platform
