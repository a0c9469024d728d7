#pragma once

#include <Platform/UrlOpener.h>

#include <QList>
#include <QUrl>

#include <memory>

namespace TestSupport {

// Stands in for the browser: records the addresses the opener hands on, and answers as told, at
// once.
class RecordingUrlOpener : public Platform::UrlOpener
{
public:
    QList<QUrl> handed;
    bool succeed = true;

protected:
    QCoro::Task<bool> openWebAddress(QUrl url) override
    {
        handed.append(url);
        co_return succeed;
    }
};

// A recording opener that is the process's shared opener for as long as it lives.
class SharedRecordingUrlOpener
{
public:
    SharedRecordingUrlOpener() { Platform::UrlOpener::setShared(opener_); }
    ~SharedRecordingUrlOpener() { Platform::UrlOpener::setShared(nullptr); }
    SharedRecordingUrlOpener(const SharedRecordingUrlOpener &) = delete;
    SharedRecordingUrlOpener &operator=(const SharedRecordingUrlOpener &) = delete;

    RecordingUrlOpener *operator->() const { return opener_.get(); }

private:
    std::shared_ptr<RecordingUrlOpener> opener_ = std::make_shared<RecordingUrlOpener>();
};

} // namespace TestSupport
