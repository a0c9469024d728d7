/*
 * Applies actions to the state or passes them to the controller. A raised toast does not touch the
 * state here: it comes back as UpdateMessages through the effect that Start returned.
 */
#include "Toast.h"

std::optional<Toast::Effect> Toast::reduce(State &state, const Action &action) const
{
    if (std::holds_alternative<Start>(action)) {
        // A repeated Start yields no effect, so the running subscription stays in place.
        if (state.isObservingToastController)
            return std::nullopt;
        state.isObservingToastController = true;
        return Effect(*toastController_);
    }
    if (const auto *update = std::get_if<UpdateMessages>(&action)) {
        state.messages = update->messages;
        return std::nullopt;
    }
    const auto &raise = std::get<RaiseToast>(action);
    toastController_->toast(raise.content, raise.type, raise.toastNamespace);
    return std::nullopt;
}

std::unique_ptr<QObject> Toast::Effect::run(Send send) const
{
    // The subscription lives in the handle: releasing it is the cancellation, and nothing queued
    // for a released handle is delivered.
    auto subscription = std::make_unique<QObject>();
    QObject::connect(controller_, &ToastController::messagesChanged, subscription.get(),
                     [send](const QList<ToastController::Message> &messages) { send(UpdateMessages{messages}); },
                     Qt::QueuedConnection);
    // Queued to the same receiver as the connection above, so this list arrives before later
    // changes and send is not called inside run().
    QMetaObject::invokeMethod(
        subscription.get(), [send, current = controller_->messages()] { send(UpdateMessages{current}); },
        Qt::QueuedConnection);
    return subscription;
}
