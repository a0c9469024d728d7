#pragma once

#include <AuthenticatedSession/AuthenticatedSession.h>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// Signs the agent in with the stored session. The keyring may be showing the user its unlock
// prompt when the session is read, so the read is given the prompt wait; the caller hears within
// the answer wait (the keychain's noAnswer), and a session the keyring gives later is signed in
// all the same, with nothing asked of the user again. A restore asked for while one is under way
// joins it.
class SessionRestore
{
public:
    // Whether the agent took the session, and what went wrong; no session is no failure.
    using Outcome = std::pair<bool, std::optional<QString>>;

    SessionRestore(std::chrono::milliseconds answerWait, std::chrono::milliseconds promptWait);

    QCoro::Task<Outcome> restore();

private:
    std::chrono::milliseconds answerWait_;
    std::chrono::milliseconds promptWait_;
    // The restore under way, or the last one: the session it read and how it ended.
    std::optional<QFuture<std::shared_ptr<AuthenticatedSession>>> read_;
    std::optional<QFuture<Outcome>> outcome_;
};
