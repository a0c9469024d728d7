#pragma once

#include <thread>

// The thread an object of the agent link belongs to: the one that made it. The object's entry
// points call check() first, so that a call from another thread is refused before it touches
// state that the owning thread uses without locks.
class ThreadAffinity
{
public:
    // Throws LinkUsageError (wrongThread) on any thread but the owner.
    void check() const
    {
        if (std::this_thread::get_id() != owner_) [[unlikely]]
            refuse();
    }

private:
    [[noreturn]] static void refuse();

    std::thread::id owner_ = std::this_thread::get_id();
};
