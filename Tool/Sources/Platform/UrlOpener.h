#pragma once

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

    // Refuses every address that is not http or https; otherwise hands it to the handler.
    // `failed` when the handler reports that it could not open it.
    Outcome open(const QUrl &url);

    static bool isWebAddress(const QUrl &url);

    // The process-wide opener: the desktop's unless one was installed.
    static std::shared_ptr<UrlOpener> shared();
    // Replaces the process-wide opener; null restores the desktop's.
    static void setShared(std::shared_ptr<UrlOpener> opener);

protected:
    // Hands a web address to the handler; false when it could not be opened.
    virtual bool openWebAddress(const QUrl &url) = 0;
};

// The desktop's handler for addresses, reached through the desktop portal's OpenURI on the
// session bus. The call is asynchronous: false only without a session bus. A portal that
// refuses or is missing is reported later as a warning that names the scheme and host only.
// Used from a thread with an event loop, which sees the reply.
class DesktopUrlOpener : public UrlOpener
{
protected:
    bool openWebAddress(const QUrl &url) override;
};

} // namespace Platform
