/*
 * Throws six different error types in turn and catches each as AgentLinkError, checking that
 * what() and description() give the same expected text.
 */
#include <LspService/LanguageServer/AgentLinkError.h>
#include <LspService/LanguageServer/AgentProcessError.h>
#include <LspService/LanguageServer/JSONCodingError.h>
#include <LspService/LanguageServer/JSONRPCProtocolError.h>
#include <LspService/LanguageServer/JSONRPCResponseError.h>
#include <LspService/LanguageServer/MessageFramingError.h>
#include <LspService/LanguageServer/ProtocolTransportError.h>

#include <gtest/gtest.h>

#include <functional>

TEST(AgentLinkError, IsTheBaseOfEveryErrorTheLinkThrows)
{
    const struct
    {
        // A function and not a stored error, since errors held by value as their base would be
        // sliced. Each call throws the concrete type anew, which the loop needs twice per row.
        std::function<void()> raise;
        const char *text;
    } errors[] = {
        {[] { throw AgentProcessError(AgentProcessError::Kind::writeFailed, QStringLiteral("the process has exited")); },
         "writeFailed: the process has exited"},
        {[] { throw MessageFramingError(MessageFramingError::Kind::truncatedMessage); }, "truncatedMessage: the input ended inside a message"},
        {[] { throw JSONCodingError(JSONCodingError::Kind::decoding, QStringLiteral("at byte 3")); }, "decoding failed: at byte 3"},
        {[] { throw JSONRPCProtocolError::unsupportedVersion(QStringLiteral("1.0")); }, "unsupportedVersion(1.0)"},
        {[] { throw ProtocolTransportError::cancelledRequest(); }, "cancelledRequest"},
        {[] { throw JSONRPCResponseError(-32601, QStringLiteral("Method not found")); }, "JSONRPCResponseError(code: -32601, message: Method not found)"},
    };
    for (const auto &[raise, text] : errors) {
        // An error that does not derive from AgentLinkError is not caught here: it leaves the test
        // body, and the rows after it go unchecked.
        try {
            raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const AgentLinkError &error) {
            EXPECT_STREQ(error.what(), text);
            EXPECT_EQ(error.description(), QString::fromUtf8(text));
        }
        // Still caught as what every other error is.
        EXPECT_THROW(raise(), std::exception) << text;
    }
}
