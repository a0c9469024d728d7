#include "SessionRestore.h"

#include <AuthManager/OrvantaCloudAuthManager/OrvantaCloudAuthManager.h>
#include <Keychain/AccountKeychain.h>
#include <Keychain/Keychain.h>
#include <Utils/DetachedTask.h>
#include <Utils/FinishedWithin.h>

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace {

using Session = std::shared_ptr<AuthenticatedSession>;

// Reads the stored session and tells what it read, then signs the agent in with it. A read that
// fails ends both with its error, which the detached task logs.
QCoro::Task<void> readAndSignIn(std::shared_ptr<QPromise<Session>> read, std::shared_ptr<QPromise<SessionRestore::Outcome>> outcome,
                                std::chrono::milliseconds promptWait)
{
    Session session;
    std::exception_ptr failure;
    try {
        session = co_await AccountKeychain(promptWait).loadSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        read->setException(failure);
        read->finish();
        outcome->setException(failure);
        outcome->finish();
        std::rethrow_exception(failure);
    }
    read->addResult(session);
    read->finish();
    // A user who never signed in has nothing to restore, which is no failure: no message to show.
    SessionRestore::Outcome result{false, std::nullopt};
    if (session)
        result = co_await OrvantaCloudAuthManager::shared().doAuthFromLocal(session);
    outcome->addResult(result);
    outcome->finish();
}

} // namespace

SessionRestore::SessionRestore(std::chrono::milliseconds answerWait, std::chrono::milliseconds promptWait)
    : answerWait_(answerWait), promptWait_(promptWait)
{
}

QCoro::Task<SessionRestore::Outcome> SessionRestore::restore()
{
    if (!outcome_ || outcome_->isFinished()) {
        const auto read = std::make_shared<QPromise<Session>>();
        const auto outcome = std::make_shared<QPromise<Outcome>>();
        read->start();
        outcome->start();
        read_ = read->future();
        outcome_ = outcome->future();
        startDetached(readAndSignIn(read, outcome, promptWait_));
    }
    const QFuture<Session> read = *read_;
    const QFuture<Outcome> outcome = *outcome_;
    const std::chrono::milliseconds answerWait = answerWait_;
    const bool readInTime = co_await finishedWithin(read, answerWait);
    if (!readInTime)
        throw Keychain::Error::noAnswerWithin(answerWait);
    const Outcome ended = co_await outcome;
    co_return ended;
}
