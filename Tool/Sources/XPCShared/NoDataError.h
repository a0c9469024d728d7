#pragma once

#include <stdexcept>

// A reply that should carry data carried neither data nor an error.
class NoDataError : public std::runtime_error
{
public:
    NoDataError() : std::runtime_error("The operation couldn’t be completed. (XPCShared.NoDataError error 1.)") {}
};
