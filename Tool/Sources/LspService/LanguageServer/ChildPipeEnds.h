#pragma once

#include "ThreadAffinity.h"

// The two ends of a pipe between this process and a child it starts. The child's end is handed
// to the child as one of its standard descriptors; both ends are closed on exec in every other
// program, and this process's end does not block. The child's end is handed out and closed on
// the thread that made the pipe only (LinkUsageError otherwise).
class ChildPipeEnds
{
public:
    enum class ChildSide { reads, writes };

    // Throws std::system_error when no pipe can be made.
    explicit ChildPipeEnds(ChildSide childSide);
    ~ChildPipeEnds();

    ChildPipeEnds(const ChildPipeEnds &) = delete;
    ChildPipeEnds &operator=(const ChildPipeEnds &) = delete;

    int childEnd() const
    {
        affinity_.check();
        return childEnd_;
    }
    int ownEnd() const { return ownEnd_; }
    // Closes the child's end in this process, once the child has started (or could not).
    void closeChildEnd();
    void closeOwnEnd();

private:
    int childEnd_ = -1;
    int ownEnd_ = -1;
    ThreadAffinity affinity_;
};
