/*
 * Tests the reducer that mirrors a controller's toasts into a state value. A Start action returns
 * an effect that observes the controller and sends each list back as a further action, which
 * replaces the messages in the state; raising a toast goes to the controller and reaches the state
 * only through that observation. Some tests call reduce() directly, the others go through a small
 * store that also runs the effects.
 */
#include <Toast/Toast.h>

#include <Support/AwaitHelpers.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// Runs the feature as a store would: actions go through reduce() and an effect it returns runs
// until the store goes.
struct Store
{
    explicit Store(ToastController &controller) : feature(controller) {}

    // The effect's callback comes back into this method, so updates from the controller pass
    // through reduce() like any other action. An action that returns no effect leaves the running
    // one in place.
    void send(const Toast::Action &action)
    {
        if (std::optional<Toast::Effect> effect = feature.reduce(state, action))
            running = effect->run([this](Toast::Action next) { send(next); });
    }

    Toast feature;
    Toast::State state;
    // Owns the running observation; resetting it ends the delivery. Declared last, it is destroyed
    // first, before the state and the feature that its callback uses through this.
    std::unique_ptr<QObject> running;
};

} // namespace

TEST(ToastFeature, startsObservingOnce)
{
    ToastController controller;
    Toast feature(controller);
    Toast::State state;
    EXPECT_TRUE(feature.reduce(state, Toast::Start{}).has_value());
    EXPECT_TRUE(state.isObservingToastController);
    const Toast::State started = state;
    // A second effect would observe the same controller twice, so a repeated Start returns none
    // and leaves the state as it was.
    EXPECT_FALSE(feature.reduce(state, Toast::Start{}).has_value());
    EXPECT_EQ(state, started);
}

TEST(ToastFeature, mirrorsTheControllerOnceStarted)
{
    // Long enough that the mirror is seen with all three before the first leaves.
    ToastController controller({}, 1000ms);
    Store store(controller);
    store.send(Toast::Start{});
    for (const char *content : {"a", "b", "c"})
        store.send(Toast::RaiseToast{QString::fromLatin1(content), ToastType::info, std::nullopt});

    ASSERT_TRUE(waitUntil([&] { return store.state.messages.size() == 3; }));
    EXPECT_EQ(store.state.messages, controller.messages());
    ASSERT_TRUE(waitUntil([&] { return store.state.messages.isEmpty(); }));
    EXPECT_TRUE(controller.messages().isEmpty());
}

TEST(ToastFeature, aToastBeforeStartShowsButIsNotMirrored)
{
    ToastController controller;
    Store store(controller);
    store.send(Toast::RaiseToast{QStringLiteral("early"), ToastType::warning, QStringLiteral("space")});
    ASSERT_TRUE(waitUntil([&] { return controller.messages().size() == 1; }));
    EXPECT_EQ(controller.messages().front().toastNamespace, QStringLiteral("space"));
    EXPECT_TRUE(store.state.messages.isEmpty());

    // Starting delivers the current list first.
    store.send(Toast::Start{});
    EXPECT_TRUE(waitUntil([&] { return store.state.messages == controller.messages(); }));
}

TEST(ToastFeature, anEmptyUpdateEmptiesTheMirror)
{
    ToastController controller;
    Toast feature(controller);
    Toast::State state{false, {ToastController::Message{std::nullopt, QUuid::createUuid(), ToastType::info, "x"}}};
    // A default UpdateMessages carries an empty list, which must replace the old messages and not
    // be taken as "no change".
    EXPECT_FALSE(feature.reduce(state, Toast::UpdateMessages{}).has_value());
    EXPECT_TRUE(state.messages.isEmpty());
}

TEST(ToastFeature, aReleasedObservationDeliversNothingMore)
{
    ToastController controller;
    Store store(controller);
    store.send(Toast::Start{});
    ASSERT_TRUE(waitUntil([&] { return store.state.messages.isEmpty(); }));
    store.running.reset();
    controller.toast(QStringLiteral("unseen"), ToastType::info);
    // The controller still takes the toast, which shows that only the observation has ended;
    // processing the pending events then gives a late delivery its chance to show up.
    ASSERT_TRUE(waitUntil([&] { return controller.messages().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.state.messages.isEmpty());
}
