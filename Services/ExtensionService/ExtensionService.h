#pragma once

#include "SessionRestore.h"

#include <Keychain/Keychain.h>
#include <SuggestionBasic/CodeSuggestion.h>
#include <SuggestionProvider/SuggestionService.h>
#include <XPCShared/EditorContent.h>
#include <XPCShared/XPCProtocol.h>

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QVariantList>

#include <chrono>
#include <vector>

// How long the extension service's account calls wait for the keychain: for its answer, and for a
// read of the stored session the user may be unlocking the keyring for.
struct KeychainWaits
{
    std::chrono::milliseconds answer = Keychain::defaultAnswerWait;
    std::chrono::milliseconds prompt = Keychain::defaultPromptWait;
};

// The extension service's side of its protocol, over the process's agent controller, suggestion
// service and sign-in manager. Each call is a coroutine on the event loop's thread whose values
// are the reply's arguments; what it throws is answered by the listener.
class ExtensionService
{
public:
    explicit ExtensionService(QDBusConnection bus, KeychainWaits keychainWaits = {});
    ExtensionService(const ExtensionService &) = delete;
    ExtensionService &operator=(const ExtensionService &) = delete;

    QCoro::Task<QVariantList> handle(const XPCProtocol::Method &method, QDBusMessage call);

private:
    using Call = QCoro::Task<QVariantList> (ExtensionService::*)(QDBusMessage call);
    static const QHash<QString, Call> &calls();

    QCoro::Task<QVariantList> getSuggestedCode(QDBusMessage call);
    QCoro::Task<QVariantList> getSuggestionAcceptedCode(QDBusMessage call);
    QCoro::Task<QVariantList> getSuggestionRejectedCode(QDBusMessage call);
    QCoro::Task<QVariantList> prefetchRealtimeSuggestions(QDBusMessage call);
    QCoro::Task<QVariantList> notAvailable(QDBusMessage call);
    QCoro::Task<QVariantList> toggleRealtimeSuggestion(QDBusMessage call);
    QCoro::Task<QVariantList> checkUpdate(QDBusMessage call);
    QCoro::Task<QVariantList> getDeviceCode(QDBusMessage call);
    QCoro::Task<QVariantList> getAuthTokenWithDeviceCode(QDBusMessage call);
    QCoro::Task<QVariantList> getXPCServiceVersion(QDBusMessage call);
    QCoro::Task<QVariantList> loginFromLocal(QDBusMessage call);
    QCoro::Task<QVariantList> login(QDBusMessage call);
    QCoro::Task<QVariantList> logout(QDBusMessage call);
    QCoro::Task<QVariantList> getAccessibilityPermission(QDBusMessage call);
    QCoro::Task<QVariantList> postNotification(QDBusMessage call);
    QCoro::Task<QVariantList> send(QDBusMessage call);
    QCoro::Task<QVariantList> quit(QDBusMessage call);
    QCoro::Task<QVariantList> getAccount(QDBusMessage call);
    QCoro::Task<QVariantList> setAccount(QDBusMessage call);

    // The suggestions for the editor content; the agent is told of its document first.
    QCoro::Task<std::vector<CodeSuggestion>> suggestionsFor(EditorContent editorContent);

    QDBusConnection bus_;
    KeychainWaits keychainWaits_;
    SessionRestore sessionRestore_;
    SuggestionService suggestionService_;
    // The documents the agent has been told of; an agent that has forgotten one (a new one
    // after a restart) is told again.
    QSet<QUrl> openedDocuments_;
    // The suggestions last offered, which an accepted or rejected call is about.
    QUrl offeredDocument_;
    std::vector<CodeSuggestion> offeredSuggestions_;
};
