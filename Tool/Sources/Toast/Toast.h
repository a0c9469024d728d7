#pragma once

#include "ToastController.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The toast facility as a feature of a reducer-driven view: a state that mirrors the controller's
// list, the actions that raise a toast and keep the mirror current, and the reduce function. A
// store that runs it owns the state, feeds actions to reduce() on the main thread and runs the
// effects it returns.
class Toast
{
public:
    struct State
    {
        bool isObservingToastController = false;
        QList<ToastController::Message> messages;

        bool operator==(const State &other) const = default;
    };

    struct UpdateMessages
    {
        QList<ToastController::Message> messages;
        bool operator==(const UpdateMessages &other) const = default;
    };
    struct RaiseToast
    {
        QString content;
        ToastType type = ToastType::info;
        std::optional<QString> toastNamespace;
        bool operator==(const RaiseToast &other) const = default;
    };
    struct Start
    {
        bool operator==(const Start &) const = default;
    };
    using Action = std::variant<UpdateMessages, RaiseToast, Start>;
    using Send = std::function<void(Action)>;

    // Identifies the observation effect; starting it cancels one already running under it.
    struct CancelID
    {
        bool operator==(const CancelID &) const = default;
    };

    // The observation effect: sends the controller's current list and then every new list, each
    // as updateMessages, in order, until the handle that run() returned is released.
    class Effect
    {
    public:
        explicit Effect(ToastController &controller) : controller_(&controller) {}

        CancelID cancelId() const { return {}; }
        bool cancelsInFlight() const { return true; }
        std::unique_ptr<QObject> run(Send send) const;

    private:
        ToastController *controller_;
    };

    explicit Toast(ToastController &toastController = ToastController::shared()) : toastController_(&toastController) {}

    // Nothing, or the long-running effect to start.
    std::optional<Effect> reduce(State &state, const Action &action) const;

private:
    ToastController *toastController_;
};
