/*
 * Settles the race between thread and caller by one atomic exchange.
 */
#include "KeychainCallOutcome.h"

bool KeychainCallOutcome::answer()
{
    return claim(End::answered);
}

bool KeychainCallOutcome::giveUp()
{
    return claim(End::givenUp);
}

bool KeychainCallOutcome::isGivenUp() const
{
    return end_.load() == End::givenUp;
}

bool KeychainCallOutcome::claim(End end)
{
    End current = End::open;
    // On failure current holds the earlier claim, so repeating it still gives true.
    return end_.compare_exchange_strong(current, end) || current == end;
}
