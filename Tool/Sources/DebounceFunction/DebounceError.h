#pragma once

#include <QString>

#include <stdexcept>

// A debounce or throttle was given a duration it cannot sleep for.
class DebounceError : public std::invalid_argument
{
public:
    enum class Case { invalidDuration };

    explicit DebounceError(Case errorCase);

    Case errorCase() const { return case_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    Case case_;
};
