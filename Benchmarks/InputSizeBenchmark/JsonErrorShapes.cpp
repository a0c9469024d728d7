// The extension service's reading of an editor content (`JsonBody::decode`, as its editor calls
// use it: reading the text, decoding the record and, for a body that does not fit, describing the
// fault with its byte and key path) for bodies of nested arrays, against the same call for a valid
// editor content of the same size. Describing a fault reads the body once more, following the key
// path level by level: the figures show whether that grows with the body's size whatever its depth.

#include "InputSizes.h"

#include <XPCShared/EditorContent.h>
#include <XPCShared/JsonBody.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// Arrays nested as deep as `bytes` bytes allow.
QByteArray nestedArrays(qsizetype bytes)
{
    return QByteArray(bytes / 2, '[') + QByteArray(bytes / 2, ']');
}

// A body that is nested arrays under the text of the file.
QByteArray contentOfNestedArrays(qsizetype bytes)
{
    const QByteArray head = R"({"content":)";
    return head + nestedArrays(bytes - head.size() - 1) + '}';
}

// A valid editor content but for its tab size, written as text, behind a key the record does
// not know that holds nested arrays: the fault's place is found after the whole nesting.
QByteArray tabSizeAsTextBehindNesting(qsizetype bytes)
{
    EditorContent content;
    content.lines = {QStringLiteral("let a = 1\n")};
    content.content = content.lines.join(QString());
    nlohmann::json json = content;
    json["tabSize"] = "4";
    QByteArray body = QByteArray::fromStdString(json.dump());
    const QByteArray key = R"("extra":)";
    body.insert(1, key + nestedArrays(bytes - body.size() - key.size() - 1) + ',');
    return body;
}

// A valid editor content of a file of short lines.
QByteArray validEditorContent(qsizetype bytes)
{
    const QString line = QStringLiteral("    let value = compute(index) + 1\n");
    const qsizetype emptyBody = qsizetype(nlohmann::json(EditorContent()).dump().size());
    // Each line is in the text and in the list of lines, escaped and quoted in the list.
    const qsizetype bytesPerLine = 2 * (line.size() + 1) + 3;
    EditorContent content;
    for (qsizetype lines = (bytes - emptyBody) / bytesPerLine; lines > 0; --lines)
        content.lines.append(line);
    content.content = content.lines.join(QString());
    return QByteArray::fromStdString(nlohmann::json(content).dump());
}

struct Shape
{
    QByteArray (*body)(qsizetype bytes);
    bool refused;
};

void BM_EditorContentDecoding(benchmark::State &state, Shape shape)
{
    const QByteArray body = shape.body(state.range(0));
    const auto decode = [&body] {
        try {
            benchmark::DoNotOptimize(JsonBody::decode<EditorContent>(body));
            return false;
        } catch (const std::invalid_argument &refusal) {
            benchmark::DoNotOptimize(refusal.what());
            return true;
        }
    };
    if (decode() != shape.refused) {
        state.SkipWithError(shape.refused ? "the body was decoded" : "the body was refused");
        return;
    }
    for (auto _ : state)
        decode();
    state.SetBytesProcessed(state.iterations() * body.size());
}

// The sizes of every shape, and the size of the service tests' bodies nested 100 000 deep.
void inputSizesAnd200KB(benchmark::internal::Benchmark *benchmark)
{
    inputSizes(benchmark);
    benchmark->Arg(200 * 1024);
}

} // namespace

BENCHMARK_CAPTURE(BM_EditorContentDecoding, ContentOfNestedArrays, Shape{contentOfNestedArrays, true})->Apply(inputSizesAnd200KB);
BENCHMARK_CAPTURE(BM_EditorContentDecoding, TabSizeAsTextBehindNesting, Shape{tabSizeAsTextBehindNesting, true})->Apply(inputSizesAnd200KB);
BENCHMARK_CAPTURE(BM_EditorContentDecoding, Valid, Shape{validEditorContent, false})->Apply(inputSizesAnd200KB);
