/*
 * Answers the calls of a protocol that the adaptor passes on. Each call becomes a detached
 * coroutine that checks the caller's user, awaits the handler and sends one reply or error. The
 * coroutines share the State, which holds the handler, the options and the callers already
 * admitted.
 */
#include "XPCListener.h"

#include "BusDaemonCall.h"
#include "XPCBusError.h"
#include "XPCReplyError.h"

#include <Utils/DetachedTask.h>

XPCListener::XPCListener(const XPCProtocol &protocol, QString errorDomain, CallHandler handler, XPCConnectionOptions options)
    : state_(std::make_shared<State>(State{std::move(handler), std::move(errorDomain), std::move(options), {}})),
      adaptor_(protocol, [state = state_](const XPCProtocol::Method &method, const QDBusMessage &call, const QDBusConnection &connection) {
          // The coroutine gets its own share of the state, so a call still waiting can finish
          // after the listener is gone.
          startDetached(answer(state, method, call, connection));
      })
{
}

bool XPCListener::listen()
{
    return adaptor_.registerOn(state_->options.bus);
}

QCoro::Task<bool> XPCListener::isAdmitted(State &state, QString caller)
{
    if (state.admittedCallers.contains(caller))
        co_return true;
    const QVariantList callerArgument{caller};
    const QDBusMessage user = co_await busDaemonCall(state.options.bus, QStringLiteral("GetConnectionUnixUser"), callerArgument);
    // A failed lookup refuses the caller and is not remembered, so its next call asks the bus
    // again.
    if (user.type() != QDBusMessage::ReplyMessage || user.arguments().value(0).toUInt() != state.options.peerUserId)
        co_return false;
    state.admittedCallers.insert(caller);
    co_return true;
}

QCoro::Task<void> XPCListener::answer(std::shared_ptr<State> state, const XPCProtocol::Method &method, QDBusMessage call, QDBusConnection connection)
{
    if (!co_await isAdmitted(*state, call.service())) {
        connection.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("The caller runs under another user and is refused.")));
        co_return;
    }
    QDBusMessage reply;
    // XPCReplyError is a std::runtime_error, so its handler must stay ahead of the one for
    // std::exception, or its own domain and code would be replaced by the listener's domain and 1.
    try {
        const QVariantList values = co_await state->handler(method, call);
        reply = call.createReply(values);
    } catch (const XPCReplyError &error) {
        reply = error.replyTo(call);
    } catch (const XPCBusError &error) {
        reply = call.createErrorReply(error.name(), QString::fromUtf8(error.what()));
    } catch (const std::exception &error) {
        reply = XPCReplyError(state->errorDomain, 1, QString::fromUtf8(error.what())).replyTo(call);
    } catch (...) {
        reply = XPCReplyError(state->errorDomain, 1, QStringLiteral("Unknown error.")).replyTo(call);
    }
    connection.send(reply);
}
