#pragma once

#include <QString>

#include <exception>

// The description of a caught error: its what(), or "unknown error" for what is no std::exception.
QString errorDescription(const std::exception_ptr &error);
