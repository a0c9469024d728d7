#include "ProcessChannel.h"

#include "AgentProcessError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace {

// Qt 6.4's QProcess leaks a file descriptor on every start that fails, so the usual causes (no
// such program, not executable, no such working directory) are refused before it is asked. A
// failure that only the start meets (a missing script interpreter, a file removed meanwhile)
// still throws.
std::optional<QString> launchProblem(const LaunchParameters &parameters)
{
    if (parameters.workingDirectory && !QFileInfo(*parameters.workingDirectory).isDir())
        return QStringLiteral("no such working directory: ") + *parameters.workingDirectory;
    const QString &path = parameters.executablePath;
    QString program = path;
    if (!path.contains(u'/'))
        program = QStandardPaths::findExecutable(path);
    else if (parameters.workingDirectory)
        program = QDir(*parameters.workingDirectory).filePath(path);
    const QFileInfo file(program);
    if (program.isEmpty() || !file.exists())
        return QStringLiteral("no such program: ") + path;
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("not an executable program: ") + path;
    return std::nullopt;
}

// A channel may be released inside one of its process's signals (the termination handler drops
// the last reference); the QProcess must outlive that emission.
void deleteLaterDeleter(ProcessChannel *channel)
{
    channel->deleteLater();
}

} // namespace

ProcessChannel::ProcessChannel(std::function<void()> terminationHandler, LogSite site)
    : input_([this](qint64 count) { recordWritten(count); }, [this](const QString &description) { failWrites(description); }),
      outputPipe_([this](QByteArray chunk) { output_.yield(std::move(chunk)); }, [this] { output_.finish(); }),
      terminationHandler_(std::move(terminationHandler)), site_(std::move(site))
{
    connect(&process_, &QProcess::readyReadStandardError, this, [this] { standardError_.append(process_.readAllStandardError()); });
    connect(&process_, &QProcess::finished, this, &ProcessChannel::handleFinished);
}

ProcessChannel::~ProcessChannel()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.disconnect(this);
    process_.kill();
    process_.waitForFinished();
}

QCoro::Task<std::shared_ptr<ProcessChannel>> ProcessChannel::start(LaunchParameters parameters, std::function<void()> terminationHandler, LogSite site)
{
    if (const std::optional<QString> problem = launchProblem(parameters))
        throw AgentProcessError(AgentProcessError::Kind::launchFailed, *problem);

    std::shared_ptr<ProcessChannel> channel(new ProcessChannel(std::move(terminationHandler), std::move(site)), deleteLaterDeleter);
    QProcess &process = channel->process_;
    process.setProgram(parameters.executablePath);
    process.setArguments(parameters.arguments);
    if (parameters.environment)
        process.setProcessEnvironment(*parameters.environment);
    if (parameters.workingDirectory)
        process.setWorkingDirectory(*parameters.workingDirectory);

    // Only the first outcome counts; later errors of the process are not about its start.
    OneShot<bool> started;
    connect(&process, &QProcess::started, channel.get(), [started]() mutable { started.resume(true); });
    connect(&process, &QProcess::errorOccurred, channel.get(), [started, &process](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart)
            started.fail(std::make_exception_ptr(AgentProcessError(AgentProcessError::Kind::launchFailed, process.errorString())));
    });
    // The child's standard input and output are pipes of our own (ChildInputPipe,
    // ChildOutputPipe); QProcess reads its standard error.
    const int childInput = channel->input_.childEnd();
    const int childOutput = channel->outputPipe_.childEnd();
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setChildProcessModifier([childInput, childOutput] {
        ::dup2(childInput, STDIN_FILENO);
        ::dup2(childOutput, STDOUT_FILENO);
    });
    process.start(QIODevice::ReadOnly);
    channel->input_.closeChildEnd();
    channel->outputPipe_.closeChildEnd();
    co_await started;
    co_return channel;
}

QCoro::Task<void> ProcessChannel::write(QByteArray bytes)
{
    affinity_.check();
    return writeAll(shared_from_this(), std::move(bytes));
}

QCoro::Task<void> ProcessChannel::writeAll(std::shared_ptr<ProcessChannel> self, QByteArray bytes)
{
    if (self->writeFailure_)
        throw AgentProcessError(AgentProcessError::Kind::writeFailed, *self->writeFailure_);
    if (self->process_.state() != QProcess::Running)
        throw AgentProcessError(AgentProcessError::Kind::writeFailed, QStringLiteral("the process is not running"));
    if (bytes.isEmpty())
        co_return;
    self->queuedBytes_ += bytes.size();
    OneShot<bool> done;
    self->pendingWrites_.push_back({self->queuedBytes_, done});
    self->input_.write(bytes);
    co_await done;
}

bool ProcessChannel::isRunning() const
{
    affinity_.check();
    return process_.state() == QProcess::Running;
}

qint64 ProcessChannel::processId() const
{
    affinity_.check();
    return process_.processId();
}

void ProcessChannel::terminate()
{
    affinity_.check();
    process_.terminate();
}

void ProcessChannel::kill()
{
    affinity_.check();
    process_.kill();
}

QString ProcessChannel::standardErrorText(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QString lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines += QStringView(text).sliced(lineStart, i - lineStart);
        lines += u'\n';
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size()) {
        lines += QStringView(text).sliced(lineStart);
        lines += u'\n';
    }
    return lines;
}

void ProcessChannel::recordWritten(qint64 count)
{
    writtenBytes_ += count;
    while (!pendingWrites_.empty() && pendingWrites_.front().end <= writtenBytes_) {
        pendingWrites_.front().done.resume(true);
        pendingWrites_.pop_front();
    }
}

void ProcessChannel::failWrites(const QString &description)
{
    writeFailure_ = description;
    const auto error = std::make_exception_ptr(AgentProcessError(AgentProcessError::Kind::writeFailed, description));
    for (PendingWrite &write : pendingWrites_)
        write.done.fail(error);
    pendingWrites_.clear();
}

void ProcessChannel::handleFinished()
{
    // A process the agent left behind may still hold its output open; the stream ends with the
    // agent all the same.
    outputPipe_.readRemainingAndClose();
    standardError_.append(process_.readAllStandardError());
    Logger::service().error(standardErrorText(std::exchange(standardError_, QByteArray())), site_);
    failWrites(QStringLiteral("the process has exited"));
    input_.close();

    Logger::service().info(QStringLiteral("LSP terminate in terminationHandler"), site_);
    output_.finish();
    if (terminationHandler_)
        terminationHandler_();
}
