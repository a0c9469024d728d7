/*
 * Converts language server protocol records to JSON, and some of them back, and compares them with
 * literal messages. Parsed values are compared, so the order of members does not matter, but a
 * member that should be left out may not appear as null. Where a test reads the literal back, the
 * result must equal the record that produced it.
 */
#include <LspService/LanguageServer/CancelParams.h>
#include <LspService/LanguageServer/DidChangeTextDocumentParams.h>
#include <LspService/LanguageServer/DidOpenTextDocumentParams.h>
#include <LspService/LanguageServer/InitializeParams.h>
#include <LspService/LanguageServer/InitializeResult.h>
#include <LspService/LanguageServer/TextDocumentPositionParams.h>

#include <gtest/gtest.h>

using nlohmann::json;

TEST(LanguageServerProtocolRecords, InitializeParamsLeaveAbsentMembersOut)
{
    InitializeParams params;
    params.processId = 4242;
    // Without a version, clientInfo is written with its name alone.
    params.clientInfo = ClientInfo{"Xcode", std::nullopt};
    params.initializationOptions = json{{"pluginVersion", "1.2.3"}};
    params.capabilities.workspace = WorkspaceClientCapabilities{false, true};
    params.capabilities.experimental = json{{"virtualFileSystem", false}};
    params.workspaceFolders = std::vector<WorkspaceFolder>{{"file:///work", "work"}};

    // In nlohmann's brace lists, a list made up of pairs that start with a string becomes an
    // object. The extra braces around the folder therefore make an array of one object.
    const json expected{{"processId", 4242},
                        {"clientInfo", {{"name", "Xcode"}}},
                        {"initializationOptions", {{"pluginVersion", "1.2.3"}}},
                        {"capabilities", {{"workspace", {{"applyEdit", false}, {"workspaceFolders", true}}}, {"experimental", {{"virtualFileSystem", false}}}}},
                        {"workspaceFolders", {{{"uri", "file:///work"}, {"name", "work"}}}}};
    EXPECT_EQ(json(params), expected);
    EXPECT_EQ(expected.get<InitializeParams>(), params);
    // A record with nothing set still writes two members: processId as null and capabilities as an
    // empty object.
    EXPECT_EQ(json(InitializeParams{}), (json{{"processId", nullptr}, {"capabilities", json::object()}}));
}

TEST(LanguageServerProtocolRecords, InitializeResultKeepsTheServersCapabilitiesAsAValue)
{
    const json answer{{"capabilities", {{"textDocumentSync", 2}}}, {"serverInfo", {{"name", "agent"}, {"version", "0.9"}}}};
    const auto result = answer.get<InitializeResult>();
    EXPECT_EQ(result.capabilities, (json{{"textDocumentSync", 2}}));
    EXPECT_EQ(result.serverInfo, (ServerInfo{"agent", "0.9"}));
    EXPECT_EQ(json(result), answer);
    // Capabilities are required: out_of_range is what nlohmann's at throws for a missing key.
    EXPECT_THROW((json{{"serverInfo", {{"name", "agent"}}}}.get<InitializeResult>()), json::out_of_range);
}

TEST(LanguageServerProtocolRecords, PositionRequestsCarryOnlyTheDocumentAndThePosition)
{
    const TextDocumentPositionParams params{{"file:///a.swift"}, Position{3, 7}};
    EXPECT_EQ(json(params), (json{{"textDocument", {{"uri", "file:///a.swift"}}}, {"position", {{"line", 3}, {"character", 7}}}}));
    EXPECT_EQ(json(params).get<TextDocumentPositionParams>(), params);
}

TEST(LanguageServerProtocolRecords, DocumentNotificationsHaveTheProtocolsShape)
{
    // Version 0 is a real version and has to be written, not taken for an unset one.
    EXPECT_EQ(json(DidOpenTextDocumentParams{{"file:///a.swift", "swift", 0, "let a = 1\n"}}),
              (json{{"textDocument", {{"uri", "file:///a.swift"}, {"languageId", "swift"}, {"version", 0}, {"text", "let a = 1\n"}}}}));

    const DidChangeTextDocumentParams change{{"file:///a.swift", 2},
                                             {TextDocumentContentChangeEvent{CursorRange({0, 0}, {0, 3}), 1, "b"},
                                              TextDocumentContentChangeEvent{std::nullopt, std::nullopt, "whole"}}};
    const json expected{{"textDocument", {{"uri", "file:///a.swift"}, {"version", 2}}},
                        {"contentChanges",
                         {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 3}}}}}, {"rangeLength", 1}, {"text", "b"}},
                          {{"text", "whole"}}}}};
    EXPECT_EQ(json(change), expected);
    EXPECT_EQ(expected.get<DidChangeTextDocumentParams>(), change);

    // An id may be a number, written as such, or a text.
    EXPECT_EQ(json(CancelParams{JSONId(12)}), (json{{"id", 12}}));
    EXPECT_EQ((json{{"id", "12"}}.get<CancelParams>().id.key()), "12");
}
