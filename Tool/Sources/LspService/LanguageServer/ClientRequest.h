#pragma once

#include "InitializeParams.h"
#include "TextDocumentPositionParams.h"

#include <QString>

#include <nlohmann/json.hpp>

// One request of the client to the agent: one of the Language Server Protocol's 48 standard
// requests or a custom request that names its own method. The params are kept as the JSON
// value that goes on the wire. The records the product sends are typed ("initialize", the seven
// position requests); the standard requests that nothing in the product sends take their params
// as JSON values shaped as the protocol defines them.
class ClientRequest
{
public:
    enum class Kind {
        initialize,
        shutdown,
        workspaceExecuteCommand,
        workspaceInlayHintRefresh,
        workspaceWillCreateFiles,
        workspaceWillRenameFiles,
        workspaceWillDeleteFiles,
        workspaceSymbol,
        workspaceSymbolResolve,
        willSaveWaitUntil,
        completion,
        completionItemResolve,
        hover,
        signatureHelp,
        declaration,
        definition,
        typeDefinition,
        implementation,
        diagnostic,
        documentHighlight,
        documentSymbol,
        codeAction,
        codeActionResolve,
        codeLens,
        codeLensResolve,
        selectionRange,
        linkedEditingRange,
        prepareCallHierarchy,
        prepareRename,
        prepareTypeHierarchy,
        rename,
        inlayHint,
        inlayHintResolve,
        documentLink,
        documentLinkResolve,
        documentColor,
        colorPresentation,
        formatting,
        rangeFormatting,
        onTypeFormatting,
        references,
        foldingRange,
        moniker,
        semanticTokensFull,
        semanticTokensFullDelta,
        semanticTokensRange,
        callHierarchyIncomingCalls,
        callHierarchyOutgoingCalls,
        custom,
    };
    static constexpr int kindCount = int(Kind::custom) + 1;

    // What a kind carries as params.
    enum class ParamsShape {
        none,           // "params": null
        initialize,     // InitializeParams
        position,       // TextDocumentPositionParams: the document and the position, nothing else
        standardRecord, // the protocol's params record of the method, as a JSON value
        jsonValue,      // the custom kind: any JSON value, sent unchanged
    };
    static ParamsShape paramsShape(Kind kind);

    // The kind's method value: the protocol's method text, "custom" for the custom kind (which
    // sends its own method text instead).
    static QString methodValue(Kind kind);

    static ClientRequest initialize(const InitializeParams &params);
    // "shutdown" and "workspace/inlayHint/refresh".
    static ClientRequest withoutParams(Kind kind);
    // One of the seven requests at a document position.
    static ClientRequest atPosition(Kind kind, const TextDocumentPositionParams &params);
    // Any other standard request, with the protocol's params record for it as a JSON value.
    static ClientRequest standard(Kind kind, nlohmann::json params);
    // A request of the agent's own protocol; the method text is sent as given, "custom" included.
    static ClientRequest custom(QString method, nlohmann::json params);

    Kind kind() const { return kind_; }
    // The method text that goes on the wire.
    QString method() const { return kind_ == Kind::custom ? customMethod_ : methodValue(kind_); }
    const nlohmann::json &params() const { return params_; }

private:
    // Throws std::invalid_argument when the kind does not carry params of that shape.
    ClientRequest(Kind kind, ParamsShape shape, nlohmann::json params, QString customMethod = {});

    Kind kind_;
    nlohmann::json params_;
    QString customMethod_;
};
