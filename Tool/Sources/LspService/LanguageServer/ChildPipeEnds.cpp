#include "ChildPipeEnds.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A process started with a standard descriptor closed gets that number for a new pipe end; the
// child's set-up, which puts its ends in place of its standard descriptors, would then overwrite
// one end with the other.
int aboveStandardDescriptors(int descriptor)
{
    if (descriptor > STDERR_FILENO)
        return descriptor;
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0)
        return descriptor; // out of descriptors: the pipe works unless those numbers collide
    ::close(descriptor);
    return moved;
}

constexpr int largePipeSize = 1 << 20;

} // namespace

ChildPipeEnds::ChildPipeEnds(ChildSide childSide)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    for (int &end : ends)
        end = aboveStandardDescriptors(end);
    const bool childReads = childSide == ChildSide::reads;
    childEnd_ = childReads ? ends[0] : ends[1];
    ownEnd_ = childReads ? ends[1] : ends[0];
    fcntl(ownEnd_, F_SETFL, fcntl(ownEnd_, F_GETFL) | O_NONBLOCK);
    // A document goes to the agent whole, a message of hundreds of kilobytes. A pipe of the
    // default 64 KiB would take it only as fast as the agent reads, one wake-up of each side
    // per 64 KiB; this one takes it at once. Refused (the user's share of pipe memory is used
    // up), the pipe keeps its size and works as before.
    if (childReads)
        fcntl(ownEnd_, F_SETPIPE_SZ, largePipeSize);
}

ChildPipeEnds::~ChildPipeEnds()
{
    closeChildEnd();
    closeOwnEnd();
}

void ChildPipeEnds::closeChildEnd()
{
    affinity_.check();
    if (childEnd_ >= 0)
        ::close(std::exchange(childEnd_, -1));
}

void ChildPipeEnds::closeOwnEnd()
{
    if (ownEnd_ >= 0)
        ::close(std::exchange(ownEnd_, -1));
}
