/*
 * Builds client requests and refuses a kind whose params have another shape. One table, indexed by
 * the enum value, holds the method text and the shape of each kind. The factories each pass the
 * shape they stand for to the private constructor, which compares it with the table and throws on
 * a mismatch. Only the shape's label is compared: the fields inside a JSON value are not examined
 * here.
 */
#include "ClientRequest.h"

#include <array>
#include <stdexcept>

namespace {

using Kind = ClientRequest::Kind;
using Shape = ClientRequest::ParamsShape;

// A new kind needs its row at the same place as in the enum. With one row too few the table still
// compiles: the kinds after the gap take their neighbour's row, and the last one gets a null
// method and Shape::none.
struct KindEntry
{
    const char *method;
    Shape shape;
};

// In the order of Kind.
constexpr std::array<KindEntry, ClientRequest::kindCount> kindTable{{
    {"initialize", Shape::initialize},
    {"shutdown", Shape::none},
    {"workspace/executeCommand", Shape::standardRecord},
    {"workspace/inlayHint/refresh", Shape::none},
    {"workspace/willCreateFiles", Shape::standardRecord},
    {"workspace/willRenameFiles", Shape::standardRecord},
    {"workspace/willDeleteFiles", Shape::standardRecord},
    {"workspace/symbol", Shape::standardRecord},
    {"workspaceSymbol/resolve", Shape::standardRecord},
    {"textDocument/willSaveWaitUntil", Shape::standardRecord},
    {"textDocument/completion", Shape::standardRecord},
    {"completionItem/resolve", Shape::standardRecord},
    {"textDocument/hover", Shape::position},
    {"textDocument/signatureHelp", Shape::position},
    {"textDocument/declaration", Shape::position},
    {"textDocument/definition", Shape::position},
    {"textDocument/typeDefinition", Shape::position},
    {"textDocument/implementation", Shape::position},
    {"textDocument/diagnostic", Shape::standardRecord},
    {"textDocument/documentHighlight", Shape::standardRecord},
    {"textDocument/documentSymbol", Shape::standardRecord},
    {"textDocument/codeAction", Shape::standardRecord},
    {"codeAction/resolve", Shape::standardRecord},
    {"textDocument/codeLens", Shape::standardRecord},
    {"codeLens/resolve", Shape::standardRecord},
    {"textDocument/selectionRange", Shape::standardRecord},
    {"textDocument/linkedEditingRange", Shape::standardRecord},
    {"textDocument/prepareCallHierarchy", Shape::standardRecord},
    {"textDocument/prepareRename", Shape::position},
    {"textDocument/prepareTypeHierarchy", Shape::standardRecord},
    {"textDocument/rename", Shape::standardRecord},
    {"textDocument/inlayHint", Shape::standardRecord},
    {"inlayHint/resolve", Shape::standardRecord},
    {"textDocument/documentLink", Shape::standardRecord},
    {"documentLink/resolve", Shape::standardRecord},
    {"textDocument/documentColor", Shape::standardRecord},
    {"textDocument/colorPresentation", Shape::standardRecord},
    {"textDocument/formatting", Shape::standardRecord},
    {"textDocument/rangeFormatting", Shape::standardRecord},
    {"textDocument/onTypeFormatting", Shape::standardRecord},
    {"textDocument/references", Shape::standardRecord},
    {"textDocument/foldingRange", Shape::standardRecord},
    {"textDocument/moniker", Shape::standardRecord},
    {"textDocument/semanticTokens/full", Shape::standardRecord},
    {"textDocument/semanticTokens/full/delta", Shape::standardRecord},
    {"textDocument/semanticTokens/range", Shape::standardRecord},
    // Incoming and outgoing calls carry the same record: the item and the optional tokens.
    {"callHierarchy/incomingCalls", Shape::standardRecord},
    {"callHierarchy/outgoingCalls", Shape::standardRecord},
    {"custom", Shape::jsonValue},
}};

const KindEntry &entry(Kind kind)
{
    // Throws std::out_of_range for a number cast to Kind that has no row.
    return kindTable.at(size_t(kind));
}

} // namespace

ClientRequest::ParamsShape ClientRequest::paramsShape(Kind kind)
{
    return entry(kind).shape;
}

QString ClientRequest::methodValue(Kind kind)
{
    return QString::fromLatin1(entry(kind).method);
}

ClientRequest::ClientRequest(Kind kind, ParamsShape shape, nlohmann::json params, QString customMethod)
    : kind_(kind), params_(std::move(params)), customMethod_(std::move(customMethod))
{
    // The table decides, not the caller: atPosition() with Kind::rename passes position, but the
    // row says standardRecord, so it throws; with Kind::hover both are position and the request is
    // made.
    if (paramsShape(kind) != shape)
        throw std::invalid_argument("the request " + methodValue(kind).toStdString() + " does not carry params of this kind");
}

ClientRequest ClientRequest::initialize(const InitializeParams &params)
{
    return ClientRequest(Kind::initialize, ParamsShape::initialize, params);
}

ClientRequest ClientRequest::withoutParams(Kind kind)
{
    // The nullptr becomes a JSON null, which is what goes on the wire as params.
    return ClientRequest(kind, ParamsShape::none, nullptr);
}

ClientRequest ClientRequest::atPosition(Kind kind, const TextDocumentPositionParams &params)
{
    return ClientRequest(kind, ParamsShape::position, params);
}

ClientRequest ClientRequest::standard(Kind kind, nlohmann::json params)
{
    // Kinds with a typed or empty record are refused here even if the JSON would fit: hover has to
    // go through atPosition(), shutdown through withoutParams().
    return ClientRequest(kind, ParamsShape::standardRecord, std::move(params));
}

ClientRequest ClientRequest::custom(QString method, nlohmann::json params)
{
    // The shape always matches the custom row, so this never throws for a mismatch; an empty
    // method text is accepted as it is.
    return ClientRequest(Kind::custom, ParamsShape::jsonValue, std::move(params), std::move(method));
}
