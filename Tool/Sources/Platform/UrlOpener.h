#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

#include <memory>

namespace Platform {

// Opens addresses with the user's default handler for them. Only web addresses (http and https)
// are ever opened: an address that another program hands us could otherwise start any handler
// the desktop knows, with the address as its input.
class UrlOpener
{
public:
    enum class Outcome { opened, refused, failed };

    virtual ~UrlOpener() = default;

    // Refuses every address that is not http or https; otherwise hands it to the handler and
    // answers once the handler has taken it or failed to (never after the user's choice in the
    // browser). `failed` when nothing could show it.
    QCoro::Task<Outcome> open(QUrl url);
    // open() on the process-wide opener, which is kept for as long as it works.
    static QCoro::Task<Outcome> openShared(QUrl url);

    static bool isWebAddress(const QUrl &url);
    // "scheme://host": all that a line may tell of an address, whose path, query or fragment may
    // carry a sign-in code.
    static QString placeOf(const QUrl &url);

    // The process-wide opener: the desktop's unless one was installed.
    static std::shared_ptr<UrlOpener> shared();
    // Replaces the process-wide opener; null restores the desktop's.
    static void setShared(std::shared_ptr<UrlOpener> opener);

protected:
    // Hands a web address to the handler; false when it could not be opened.
    virtual QCoro::Task<bool> openWebAddress(QUrl url) = 0;
};

} // namespace Platform
