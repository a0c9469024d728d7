#include "ChildOutputPipe.h"

#include "EventLoopResumption.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace {

// Large enough that a burst of answers is read in one go; a read that fills it is followed by
// another in the same wake-up.
constexpr qsizetype readSize = 64 * 1024;

} // namespace

ChildOutputPipe::ChildOutputPipe(std::function<void(QByteArray)> received, std::function<void()> ended)
    : readable_(std::make_unique<QSocketNotifier>(ends_.ownEnd(), QSocketNotifier::Read)), received_(std::move(received)),
      ended_(std::move(ended))
{
    QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] {
        while (readOnce() == readSize) {
        }
        // The answer just read reaches its caller before the event loop goes on.
        resumePendingNow();
    });
}

void ChildOutputPipe::readRemainingAndClose()
{
    affinity_.check();
    while (readOnce() > 0) {
    }
    close();
}

qsizetype ChildOutputPipe::readOnce()
{
    if (ends_.ownEnd() < 0)
        return -1;
    char buffer[readSize];
    for (;;) {
        const ssize_t count = ::read(ends_.ownEnd(), buffer, sizeof buffer);
        if (count > 0) {
            received_(QByteArray(buffer, count));
            return count;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        close();
        ended_();
        return -1;
    }
}

void ChildOutputPipe::close()
{
    // Possibly called while the notifier's own signal runs; it goes once that has returned.
    if (readable_) {
        readable_->setEnabled(false);
        readable_.release()->deleteLater();
    }
    ends_.closeOwnEnd();
}
