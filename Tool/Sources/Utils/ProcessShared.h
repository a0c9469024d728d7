#pragma once

#include <QMutex>

#include <functional>
#include <memory>
#include <utility>

// One object the whole process shares: made by the maker on first use and kept; replaced by
// set() (tests point it at one of their own), and made again on the next use once set to none.
// Used and replaced from any thread.
template<typename T>
class ProcessShared
{
public:
    explicit ProcessShared(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}
    ProcessShared(const ProcessShared &) = delete;
    ProcessShared &operator=(const ProcessShared &) = delete;

    std::shared_ptr<T> get()
    {
        QMutexLocker locker(&mutex_);
        if (!object_)
            object_ = make_();
        return object_;
    }
    void set(std::shared_ptr<T> object)
    {
        QMutexLocker locker(&mutex_);
        object_ = std::move(object);
    }

private:
    const std::function<std::shared_ptr<T>()> make_;
    QMutex mutex_;
    std::shared_ptr<T> object_;
};
