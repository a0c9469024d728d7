#include "DocumentText.h"

#include "LspServiceError.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The text, or why there is none. Runs on a worker thread, where no exception may escape.
struct ReadOutcome
{
    QString text;
    QString problem;
};

ReadOutcome readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{}, file.errorString()};
    // Stateless, so that a sequence cut off at the end counts as invalid, not as pending.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return {{}, QStringLiteral("the file is not UTF-8 text")};
    return {std::move(text), {}};
}

} // namespace

QCoro::Task<QString> readDocumentText(QUrl fileURL)
{
    const QString path = fileURL.toLocalFile();
    ReadOutcome outcome = co_await QtConcurrent::run(readUtf8File, path);
    if (!outcome.problem.isNull())
        throw LspServiceError(LspServiceError::Kind::documentUnreadable, QStringLiteral("Cannot read %1: %2").arg(path, outcome.problem));
    co_return std::move(outcome.text);
}
