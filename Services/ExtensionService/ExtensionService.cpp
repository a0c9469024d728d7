/*
 * Serves the extension's bus calls by looking up the method name in a table and running the
 * matching coroutine. Suggestion calls make the document known to the agent, ask for suggestions
 * and remember the offer, which a later accept or reject call reports on and uses up. Account
 * calls work across the agent, the keychain and the shared defaults, where the login flag is kept.
 * Calls run on one thread but can interleave at a co_await, so the order in which members are read
 * and changed around those points matters.
 */
#include "ExtensionService.h"

#include "SuggestionInsertion.h"

#include <AuthManager/OrvantaCloudAuthManager/OrvantaCloudAuthManager.h>
#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Keychain/AccountKeychain.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <LspService/AuthTokenRequest.h>
#include <LspService/AuthTokenResponse.h>
#include <LspService/DeviceCodeResponse.h>
#include <LspService/LspService.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Preferences/UserDefaults.h>
#include <UpdateChecker/UpdateManager.h>
#include <Utils/CredentialNames.h>
#include <ProductConfigManager/ProductConfigManager.h>
#include <XPCShared/ExtensionServiceRequestType.h>
#include <XPCShared/ExtensionServiceRequests.h>
#include <XPCShared/JsonBody.h>
#include <XPCShared/XPCBusError.h>
#include <XPCShared/XPCRequestHandlerHitError.h>
#include <XPCShared/XPCRequestNotHandledError.h>

#include <QCoreApplication>
#include <QCoro/QCoroDBus>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTimer>


namespace {

// The editor content carries no file, so the agent knows it under one address per kind of
// document; each call reports the whole text anew.
QUrl documentAddressOf(const EditorContent &editorContent)
{
    // An empty type counts as plain text, and slashes become underscores so that the kind stays a
    // single path component: "text/x-c" gives /editor-content/text_x-c. Two editor files of the
    // same kind therefore share one address.
    const QString kind = editorContent.uti.isEmpty() ? QStringLiteral("public.plain-text") : QString(editorContent.uti).replace(QLatin1Char('/'), QLatin1Char('_'));
    return QUrl::fromLocalFile(QStringLiteral("/editor-content/") + kind);
}

SuggestionRequest suggestionRequestOf(const EditorContent &editorContent)
{
    return SuggestionRequest(documentAddressOf(editorContent), QString(), editorContent.content, editorContent.content, editorContent.lines,
                             editorContent.cursorPosition, editorContent.cursorOffset, editorContent.tabSize, editorContent.indentSize,
                             editorContent.usesTabsForIndentation, {});
}

// An editor call's reply: the updated content's JSON, or no bytes for none.
QVariantList updatedContentReply(const std::optional<UpdatedContent> &updated)
{
    // Both cases give exactly one argument, so the reply keeps its shape when there is no content.
    return {updated ? QByteArray::fromStdString(nlohmann::json(*updated).dump()) : QByteArray()};
}

// D-Bus has no null value, so the optional message is spread over a flag and a string. No message
// gives (success, false, ""), which stays distinct from a message that is present but empty.
QVariantList loginReply(bool success, const std::optional<QString> &message)
{
    return {success, message.has_value(), message.value_or(QString())};
}

// The answer of a typed request, awaited from the reply function that request handling calls.
class PendingRequestReply
{
public:
    // QFuture relies on the promise being marked as started, so this is done before any future is
    // handed out.
    PendingRequestReply() : promise_(std::make_shared<QPromise<QByteArray>>()) { promise_->start(); }

    // The returned function holds its own share of the promise, so it may be called after this
    // object is gone. Copies given to several handlers settle the same future, which takes one
    // answer in total. Missing data is answered as an empty byte array.
    ExtensionServiceReply reply() const
    {
        return [promise = promise_](std::optional<QByteArray> data, std::exception_ptr error) {
            if (error)
                promise->setException(error);
            else
                promise->addResult(data.value_or(QByteArray()));
            // Adding a result does not end the future; without finish() the coroutine awaiting it
            // in send() would not resume.
            promise->finish();
        };
    }
    QFuture<QByteArray> future() const { return promise_->future(); }

private:
    std::shared_ptr<QPromise<QByteArray>> promise_;
};

} // namespace

// The session restore gets both waits, because it may sit behind an unlock prompt; the other
// account calls here use the answer wait alone.
ExtensionService::ExtensionService(QDBusConnection bus, KeychainWaits keychainWaits)
    : bus_(std::move(bus)), keychainWaits_(keychainWaits), sessionRestore_(keychainWaits.answer, keychainWaits.prompt)
{
}

// Maps protocol method names to members; a new protocol method needs an entry here to be served.
// Methods this platform lacks are listed with notAvailable instead of being left out, so their
// callers get NotSupported and not UnknownMethod. The table is built once, at the first call.
const QHash<QString, ExtensionService::Call> &ExtensionService::calls()
{
    static const QHash<QString, Call> table{
        {QStringLiteral("getSuggestedCodeWithEditorContent"), &ExtensionService::getSuggestedCode},
        {QStringLiteral("getRealtimeSuggestedCodeWithEditorContent"), &ExtensionService::getSuggestedCode},
        {QStringLiteral("getSuggestionAcceptedCodeWithEditorContent"), &ExtensionService::getSuggestionAcceptedCode},
        {QStringLiteral("getSuggestionRejectedCodeWithEditorContent"), &ExtensionService::getSuggestionRejectedCode},
        {QStringLiteral("prefetchRealtimeSuggestionsWithEditorContent"), &ExtensionService::prefetchRealtimeSuggestions},
        {QStringLiteral("getNextSuggestedCodeWithEditorContent"), &ExtensionService::notAvailable},
        {QStringLiteral("getPreviousSuggestedCodeWithEditorContent"), &ExtensionService::notAvailable},
        {QStringLiteral("getPromptToCodeAcceptedCodeWithEditorContent"), &ExtensionService::notAvailable},
        {QStringLiteral("openChatWithEditorContent"), &ExtensionService::notAvailable},
        {QStringLiteral("promptToCodeWithEditorContent"), &ExtensionService::notAvailable},
        {QStringLiteral("customCommandWithId"), &ExtensionService::notAvailable},
        {QStringLiteral("toggleRealtimeSuggestionWithReply"), &ExtensionService::toggleRealtimeSuggestion},
        {QStringLiteral("checkUpdateWithReply"), &ExtensionService::checkUpdate},
        {QStringLiteral("getDeviceCodeWithReply"), &ExtensionService::getDeviceCode},
        {QStringLiteral("getAuthTokenWithDeviceCode"), &ExtensionService::getAuthTokenWithDeviceCode},
        {QStringLiteral("getXPCServiceVersionWithReply"), &ExtensionService::getXPCServiceVersion},
        {QStringLiteral("loginFromLocalWithReply"), &ExtensionService::loginFromLocal},
        {QStringLiteral("loginWithReply"), &ExtensionService::login},
        {QStringLiteral("logoutWithReply"), &ExtensionService::logout},
        {QStringLiteral("getXPCServiceAccessibilityPermissionWithReply"), &ExtensionService::getAccessibilityPermission},
        {QStringLiteral("postNotificationWithName"), &ExtensionService::postNotification},
        {QStringLiteral("sendWithEndpoint"), &ExtensionService::send},
        {QStringLiteral("quitWithReply"), &ExtensionService::quit},
        {QStringLiteral("getAccountWithReply"), &ExtensionService::getAccount},
        {QStringLiteral("setAccountWithSession"), &ExtensionService::setAccount},
    };
    return table;
}

QCoro::Task<QVariantList> ExtensionService::handle(const XPCProtocol::Method &method, QDBusMessage call)
{
    // For a name that is not in the table, value() returns a null member pointer, which must be
    // tested before it is called through. Since this is a coroutine, the exception is kept in the
    // task and surfaces when the task is awaited.
    const Call serve = calls().value(method.name);
    if (!serve)
        throw XPCBusError(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), method.name);
    co_return co_await (this->*serve)(std::move(call));
}

// The content is taken by value because the coroutine outlives the expression that starts it: a
// reference to a temporary could dangle once it suspends.
QCoro::Task<std::vector<CodeSuggestion>> ExtensionService::suggestionsFor(EditorContent editorContent)
{
    const SuggestionRequest request = suggestionRequestOf(editorContent);
    LspService &agent = LspService::shared();
    // The address is recorded after didOpen has succeeded, so an open that throws is tried again
    // at the next call.
    if (!openedDocuments_.contains(request.fileURL)) {
        co_await agent.didOpen(request.fileURL, request.content);
        openedDocuments_.insert(request.fileURL);
    }
    // Built beforehand: GCC 12 may destroy a braced temporary inside a co_await expression twice.
    const WorkspaceInfo noWorkspace;
    // The handler is left empty and the retry stands after it because C++ forbids co_await inside
    // a catch block. A success has already returned by then, so what follows runs after a failure
    // alone.
    try {
        co_return co_await suggestionService_.getSuggestions(request, noWorkspace);
    } catch (const std::exception &) {
        // Only the recovery of a document the agent does not know throws, and there is no file
        // behind the editor content to recover from: tell the agent of it and ask once more.
    }
    // The address is already in openedDocuments_, so it needs no second insert. This attempt is
    // not guarded: if it fails too, the error goes to the caller.
    co_await agent.didOpen(request.fileURL, request.content);
    co_return co_await suggestionService_.getSuggestions(request, noWorkspace);
}

QCoro::Task<QVariantList> ExtensionService::getSuggestedCode(QDBusMessage call)
{
    const EditorContent editorContent = JsonBody::decode<EditorContent>(call.arguments().value(0).toByteArray());
    std::vector<CodeSuggestion> suggestions = co_await suggestionsFor(editorContent);
    // The offer is replaced after the await, so a request that throws leaves the previous one in
    // place, while an empty result clears it. The whole list is kept though just its first entry
    // is inserted: with three suggestions, accepting reports the first and rejecting reports all
    // three.
    offeredDocument_ = documentAddressOf(editorContent);
    offeredSuggestions_ = suggestions;
    if (suggestions.empty())
        co_return updatedContentReply(std::nullopt);
    co_return updatedContentReply(insertingSuggestion(editorContent, suggestions.front()));
}

QCoro::Task<QVariantList> ExtensionService::getSuggestionAcceptedCode(QDBusMessage)
{
    // The offer is taken out before the await, so a second accept or reject that arrives while
    // this one is suspended finds an empty list and reports nothing. The local copy also keeps the
    // suggestion alive until the notification is done.
    const std::vector<CodeSuggestion> offered = std::exchange(offeredSuggestions_, {});
    const WorkspaceInfo noWorkspace;
    if (!offered.empty())
        co_await suggestionService_.notifyAccepted(offeredDocument_, offered.front(), noWorkspace);
    co_return updatedContentReply(std::nullopt);
}

QCoro::Task<QVariantList> ExtensionService::getSuggestionRejectedCode(QDBusMessage)
{
    // This uses up the offer in the same way as accepting does, but reports the full list, since
    // none of the suggestions was taken.
    const std::vector<CodeSuggestion> offered = std::exchange(offeredSuggestions_, {});
    const WorkspaceInfo noWorkspace;
    if (!offered.empty())
        co_await suggestionService_.notifyRejected(offeredDocument_, offered, noWorkspace);
    co_return updatedContentReply(std::nullopt);
}

QCoro::Task<QVariantList> ExtensionService::prefetchRealtimeSuggestions(QDBusMessage call)
{
    // The result is dropped and the remembered offer is left alone, so a later accept or reject
    // still concerns what getSuggestedCode last returned.
    co_await suggestionsFor(JsonBody::decode<EditorContent>(call.arguments().value(0).toByteArray()));
    co_return QVariantList{};
}

QCoro::Task<QVariantList> ExtensionService::notAvailable(QDBusMessage call)
{
    throw XPCBusError(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                      QStringLiteral("%1 is not available on this platform.").arg(call.member()));
    // This line is not reached, but the co_return makes the function a coroutine, so the exception
    // above is stored in the task like that of the other calls instead of leaving the call
    // directly.
    co_return QVariantList{};
}

QCoro::Task<QVariantList> ExtensionService::toggleRealtimeSuggestion(QDBusMessage)
{
    const std::shared_ptr<UserDefaults> defaults = sharedUserDefaults();
    // There is no suspension between reading and writing the setting, so no other call on this
    // thread can come between them and undo the toggle.
    defaults->set(!defaults->value(&UserDefaultPreferenceKeys::realtimeSuggestionToggle), &UserDefaultPreferenceKeys::realtimeSuggestionToggle);
    co_return QVariantList{};
}

QCoro::Task<QVariantList> ExtensionService::checkUpdate(QDBusMessage)
{
    // The reply carries nothing: what the check finds, the update window of this process shows.
    UpdateManager::shared().checkForUpdate();
    co_return QVariantList{};
}

QCoro::Task<QVariantList> ExtensionService::getDeviceCode(QDBusMessage)
{
    const DeviceCodeResponse code = co_await LspService::shared().getDeviceCode(true);
    // The caller tells these five values apart by position alone, so their order is part of the
    // protocol.
    co_return QVariantList{code.deviceCode, code.userCode, code.verificationUri, QVariant::fromValue(code.expiresAt),
                           QVariant::fromValue(code.intervalMs)};
}

QCoro::Task<QVariantList> ExtensionService::getAuthTokenWithDeviceCode(QDBusMessage call)
{
    const QVariantList arguments = call.arguments();
    // Arguments are read by position, and value() tolerates a short list: a missing one becomes an
    // empty string or zero.
    const AuthTokenRequest request{arguments.value(0).toString(), arguments.value(1).toString(), arguments.value(2).toLongLong(),
                                   arguments.value(3).toLongLong()};
    const AuthTokenResponse token = co_await LspService::shared().getDeviceToken(request);
    // The login flag is set when both the token and the name are present. Otherwise the defaults
    // stay as they were, and the reply still carries whatever the agent returned.
    if (!token.accessToken.isEmpty() && !token.username.isEmpty()) {
        const std::shared_ptr<UserDefaults> defaults = sharedUserDefaults();
        defaults->set(token.username, &UserDefaultPreferenceKeys::userName);
        defaults->set(true, &UserDefaultPreferenceKeys::isLogin);
    }
    co_return QVariantList{token.username, token.accessToken};
}

QCoro::Task<QVariantList> ExtensionService::getXPCServiceVersion(QDBusMessage)
{
    co_return QVariantList{appVersion(), infoPlistString(QStringLiteral("CFBundleVersion"))};
}

QCoro::Task<QVariantList> ExtensionService::loginFromLocal(QDBusMessage)
{
    // With no stored session the reply is (false, false, ""): not signed in, yet nothing to show.
    // A keychain that does not answer in time throws here instead, while the restore itself goes
    // on and a later call can join it.
    const auto [success, message] = co_await sessionRestore_.restore();
    co_return loginReply(success, message);
}

QCoro::Task<QVariantList> ExtensionService::login(QDBusMessage)
{
    // Without an endpoint the sign-in could only fail on a later, misleading check; the window
    // shows the message to the user as it is.
    if (ProductConfigManager::shared()->resolvedEndpoint().isEmpty()) {
        Logger::service().error(QStringLiteral("Sign-in refused: no sign-in endpoint is configured (Info.plist EXTENSION_LOGIN_PROTOCOL and EXTENSION_LOGIN_DOMAIN)."));
        co_return loginReply(false, QStringLiteral("登录失败：未配置登录地址"));
    }
    // The manager returns the failure, so an empty optional means success: it becomes (true,
    // false, ""), and a failure "x" becomes (false, true, "x").
    const std::optional<QString> failure = co_await OrvantaCloudAuthManager::shared().login();
    co_return loginReply(!failure, failure);
}

QCoro::Task<QVariantList> ExtensionService::logout(QDBusMessage)
{
    // A failure of the agent is held back here so that the local sign-out below still runs, and is
    // thrown again at the end so that the caller hears of it.
    std::exception_ptr agentFailure;
    bool signedOut = false;
    try {
        signedOut = (co_await LspService::shared().logout()).result;
    } catch (...) {
        agentFailure = std::current_exception();
    }
    // The user asked to be signed out: whatever the agent said, nothing of the session stays. A
    // removal the keychain did not carry out is done before the session is next read.
    AccountKeychain keychain(keychainWaits_.answer);
    co_await keychain.clearSession();
    sharedUserDefaults()->set(false, &UserDefaultPreferenceKeys::isLogin);
    if (agentFailure)
        std::rethrow_exception(agentFailure);
    // This is the agent's own answer, so false does not mean that the stored session was kept.
    co_return QVariantList{signedOut};
}

// Asks the desktop's accessibility bus for its address and takes a non-empty answer as yes. An
// error reply, as when no such service can be reached, counts as no and is not thrown.
QCoro::Task<QVariantList> ExtensionService::getAccessibilityPermission(QDBusMessage)
{
    const QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusPendingCall pending = bus_.asyncCall(request);
    const QDBusMessage reply = co_await pending;
    co_return QVariantList{reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toString().isEmpty()};
}

QCoro::Task<QVariantList> ExtensionService::postNotification(QDBusMessage)
{
    co_return QVariantList{};
}

// Offers the request to one typed handler after another. The leading :: is needed because the
// member named handle would otherwise hide the free function template.
QCoro::Task<QVariantList> ExtensionService::send(QDBusMessage call)
{
    const QString endpoint = call.arguments().value(0).toString();
    const QByteArray body = call.arguments().value(1).toByteArray();
    // Both handlers get reply functions of this one object, so whichever takes the request settles
    // the future awaited below.
    const PendingRequestReply pending;
    try {
        ::handle<ExtensionServiceRequests::OpenExtensionManager>(endpoint, body, pending.reply(),
                                                               [](ExtensionServiceRequests::OpenExtensionManager) -> QCoro::Task<NoResponse> {
                                                                   co_return NoResponse{};
                                                               });
        ::handle<ExtensionServiceRequests::GetExtensionSuggestionServices>(
            endpoint, body, pending.reply(),
            [](ExtensionServiceRequests::GetExtensionSuggestionServices)
                -> QCoro::Task<ExtensionServiceRequests::GetExtensionSuggestionServices::ResponseBody> {
                co_return ExtensionServiceRequests::GetExtensionSuggestionServices::ResponseBody();
            });
        // A handler that takes the request leaves the block through XPCRequestHandlerHitError,
        // which skips the ones after it. Reaching this line means that none did, and this error
        // goes on to the caller.
        throw XPCRequestNotHandledError();
    } catch (const XPCRequestHandlerHitError &) {
    }
    // The wait stands outside the try statement because co_await is not allowed in a catch block.
    // An exception the handler reported is thrown again here.
    const QByteArray answer = co_await pending.future();
    co_return QVariantList{answer};
}

QCoro::Task<QVariantList> ExtensionService::quit(QDBusMessage)
{
    // The reply goes out before the loop ends.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    // This coroutine does not suspend, so it has finished before the event loop can run the timer.
    co_return QVariantList{};
}

QCoro::Task<QVariantList> ExtensionService::getAccount(QDBusMessage)
{
    // The short answer wait applies to this read too; unlike the session restore, it does not stay
    // waiting for the user to unlock the keyring.
    AccountKeychain keychain(keychainWaits_.answer);
    const std::shared_ptr<AuthenticatedSession> session = co_await keychain.loadSession();
    if (!session)
        co_return QVariantList{QString()};
    // The loop below has no increment of its own because erase() invalidates the iterator and
    // returns the next one, which takes the place of std::next.
    nlohmann::json account = *session;
    // The caller reads names; the credentials stay in this process.
    for (auto member = account.begin(); member != account.end();)
        member = CredentialNames::contains(member.key()) ? account.erase(member) : std::next(member);
    co_return QVariantList{QString::fromStdString(account.dump())};
}

// A true second argument clears the stored session and ignores the first; false, or a missing one,
// saves the first as the session. The login flag in the shared defaults is not touched.
QCoro::Task<QVariantList> ExtensionService::setAccount(QDBusMessage call)
{
    const QString session = call.arguments().value(0).toString();
    AccountKeychain keychain(keychainWaits_.answer);
    bool done = false;
    if (call.arguments().value(1).toBool())
        done = co_await keychain.clearSession();
    else
        done = co_await keychain.saveSession(session);
    co_return QVariantList{done};
}
