#pragma once

#include <QString>

#include <exception>

// The description of a caught error, for the errors that carry another one.
QString errorDescription(const std::exception_ptr &error);
