#pragma once

#include <QCoreApplication>

// One T made on first use, once the application runs, and taken down with it (before the
// application's own objects go, which a static destructor would not be).
template<typename T>
T &applicationScoped()
{
    static T *made = [] {
        auto *object = new T;
        qAddPostRoutine([] { delete &applicationScoped<T>(); });
        return object;
    }();
    return *made;
}
