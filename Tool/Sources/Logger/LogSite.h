#pragma once

#include <QString>

#include <source_location>

// Where a log line was written: the caller's source file, line and function. By default the
// call site's own, taken by the compiler; the function is shown in a readable form (see
// readableFunction).
struct LogSite
{
    QString file;
    unsigned line = 0;
    QString function;

    LogSite(QString file, unsigned line, QString function);
    // Implicit, so that a logging call's default argument std::source_location::current()
    // names the caller.
    LogSite(const std::source_location &location);

    // The call site's file and line under a function name of the caller's choosing: a line
    // logged from a helper or a callback on behalf of the operation it serves.
    static LogSite named(const char *function, const std::source_location &location = std::source_location::current());

    // The qualified name of a compiler-supplied function signature without return type,
    // parameter lists, qualifiers and template-argument bindings; a lambda is "<lambda>":
    //   "QCoro::Task<void> ns::Type::method(int) const"  -> "ns::Type::method"
    //   "std::vector<T> ns::Box<T>::get() [with T = int]" -> "ns::Box<T>::get"
    //   "ns::Type::run()::<lambda(int)>"                  -> "ns::Type::run::<lambda>"
    //   "bool ns::Type::operator<(const ns::Type&) const" -> "ns::Type::operator<"
    // A signature it cannot take apart is returned unchanged.
    static QString readableFunction(const char *signature);
};
