#include "ChildInputPipe.h"

#include "EventLoopResumption.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <sys/uio.h>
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

void ChildInputPipe::write(QByteArray head, QByteArray body, DataChannel::Delivery delivery)
{
    affinity_.check();
    if (ends_.ownEnd() < 0) {
        failed_(QStringLiteral("the pipe is closed"));
        return;
    }
    for (QByteArray *part : {&head, &body}) {
        if (!part->isEmpty())
            pending_.push_back(std::move(*part));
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
    // A pass's messages go with one system call, each from its own buffer.
    constexpr std::size_t maxParts = 64;
    std::array<iovec, maxParts> parts;
    while (!pending_.empty()) {
        std::size_t partCount = 0;
        for (auto part = pending_.cbegin(); part != pending_.cend() && partCount < maxParts; ++part, ++partCount) {
            const qsizetype offset = partCount == 0 ? pendingOffset_ : 0;
            parts[partCount] = {const_cast<char *>(part->constData() + offset), std::size_t(part->size() - offset)};
        }
        const ssize_t count = ::writev(ends_.ownEnd(), parts.data(), int(partCount));
        if (count >= 0) {
            dropWritten(count);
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
    pendingOffset_ = 0;
    roomAgain_->setEnabled(false);
}

void ChildInputPipe::dropWritten(qsizetype count)
{
    count += pendingOffset_;
    while (!pending_.empty() && count >= pending_.front().size()) {
        count -= pending_.front().size();
        pending_.pop_front();
    }
    pendingOffset_ = count;
}
