#pragma once

#include "UrlOpener.h"

#include <QDBusConnection>

#include <chrono>

namespace Platform {

// How long the desktop's opener waits for each of its handlers; the product's by default.
struct DesktopUrlOpenerOptions
{
    // The desktop portal answers at once (the user's choice of a browser comes later, unawaited);
    // a portal that must first be started by the bus takes longer.
    std::chrono::milliseconds portalWait = std::chrono::seconds(5);
    // xdg-open exits once it has handed the address on, except where it runs a browser that was
    // not running in the foreground: one still running after this wait counts as opened.
    std::chrono::milliseconds xdgOpenWait = std::chrono::seconds(5);
};

// The desktop's handler for addresses: the desktop portal's OpenURI on the session bus, else (no
// portal on the bus, a refusal, no answer in time) xdg-open, found through the program table and
// started without a shell, its output sent nowhere. `failed` only when neither took the address;
// then one warning of the category "navello.urlopener" names scheme and host and why each failed.
// Nothing of the address is ever printed. Used from a thread with an event loop.
class DesktopUrlOpener : public UrlOpener
{
public:
    using Options = DesktopUrlOpenerOptions;

    explicit DesktopUrlOpener(QDBusConnection bus = QDBusConnection::sessionBus(), Options options = {});

protected:
    QCoro::Task<bool> openWebAddress(QUrl url) override;

private:
    QDBusConnection bus_;
    Options options_;
};

} // namespace Platform
