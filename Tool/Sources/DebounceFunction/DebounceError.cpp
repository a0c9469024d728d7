/*
 * Picks the exception's message by case and hands it to the base class, from which description()
 * reads it back.
 */
#include "DebounceError.h"

namespace {

const char *describe(DebounceError::Case errorCase)
{
    switch (errorCase) {
    case DebounceError::Case::invalidDuration:
        break;
    }
    return "the duration must be a finite number of seconds, not negative, that fits in 64 bits of nanoseconds";
}

} // namespace

DebounceError::DebounceError(Case errorCase) : std::invalid_argument(describe(errorCase)), case_(errorCase) {}
