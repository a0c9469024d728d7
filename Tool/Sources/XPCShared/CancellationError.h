#pragma once

#include <stdexcept>

// The platform's cancellation: what a call ends with when the other side replied that the work
// was cancelled (an error of code -100, whatever its domain).
class CancellationError : public std::runtime_error
{
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};
