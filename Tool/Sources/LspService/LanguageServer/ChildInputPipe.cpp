#include "ChildInputPipe.h"

#include "EventLoopResumption.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

// A write to a pipe whose reader has exited must fail, not end this process. QProcess sets the
// same when it starts a program; this does not rely on it. A handler someone installed stays.
void ignoreBrokenPipeSignal()
{
    static const bool done = [] {
        struct sigaction current = {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

} // namespace

ChildInputPipe::ChildInputPipe(std::function<void(qint64)> written, std::function<void(const QString &)> failed)
    : written_(std::move(written)), failed_(std::move(failed))
{
    ignoreBrokenPipeSignal();
    roomAgain_ = std::make_unique<QSocketNotifier>(ends_.ownEnd(), QSocketNotifier::Write);
    roomAgain_->setEnabled(false);
    QObject::connect(roomAgain_.get(), &QSocketNotifier::activated, [this] { writePending(); });
}

ChildInputPipe::~ChildInputPipe()
{
    roomAgain_.reset();
    close();
}

void ChildInputPipe::close()
{
    affinity_.check();
    // Possibly called while the notifier's own signal runs; it goes once that has returned.
    if (roomAgain_) {
        roomAgain_->setEnabled(false);
        roomAgain_.release()->deleteLater();
    }
    pending_.clear();
    pendingOffset_ = 0;
    ends_.closeOwnEnd();
}

void ChildInputPipe::write(const QByteArray &bytes, DataChannel::Delivery delivery)
{
    affinity_.check();
    if (ends_.ownEnd() < 0) {
        failed_(QStringLiteral("the pipe is closed"));
        return;
    }
    // With nothing waiting the bytes are written from the caller's buffer; only what the pipe
    // does not take now is kept.
    if (pending_.isEmpty()) {
        pending_ = bytes;
        pendingOffset_ = 0;
    } else {
        pending_.append(bytes);
    }
    // While the pipe is full, the notifier writes when it has room again.
    if (roomAgain_->isEnabled())
        return;
    if (!endOfPassAsked_) {
        endOfPassAsked_ = atEndOfPass([self = std::weak_ptr(self_)] {
            if (const std::shared_ptr<ChildInputPipe *> pipe = self.lock())
                (*pipe)->endPass();
        });
    }
    // Without an event loop (the program is ending) every write goes out at once.
    if (!endOfPassAsked_ || (delivery == DataChannel::Delivery::prompt && !wrotePromptly_)) {
        wrotePromptly_ = endOfPassAsked_;
        writePending();
    }
}

void ChildInputPipe::endPass()
{
    endOfPassAsked_ = false;
    wrotePromptly_ = false;
    if (roomAgain_ && !roomAgain_->isEnabled())
        writePending();
}

void ChildInputPipe::writePending()
{
    while (pendingOffset_ < pending_.size()) {
        const ssize_t count = ::write(ends_.ownEnd(), pending_.constData() + pendingOffset_, size_t(pending_.size() - pendingOffset_));
        if (count >= 0) {
            pendingOffset_ += count;
            written_(count);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            roomAgain_->setEnabled(true);
            return;
        } else if (errno != EINTR) {
            const QString description = QString::fromLocal8Bit(std::strerror(errno));
            close();
            failed_(description);
            return;
        }
    }
    pending_.clear();
    pendingOffset_ = 0;
    roomAgain_->setEnabled(false);
}
