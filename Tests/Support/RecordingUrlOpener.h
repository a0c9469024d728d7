#pragma once

#include <Platform/UrlOpener.h>

#include <QList>
#include <QUrl>

namespace TestSupport {

// Stands in for the browser: records the addresses the opener hands on, and answers as told.
class RecordingUrlOpener : public Platform::UrlOpener
{
public:
    QList<QUrl> handed;
    bool succeed = true;

protected:
    bool openWebAddress(const QUrl &url) override
    {
        handed.append(url);
        return succeed;
    }
};

} // namespace TestSupport
