#include "ProcessChannel.h"

#include "AgentProcessError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <system_error>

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
    stop();
}

void ProcessChannel::release(ProcessChannel *channel)
{
    // The child is killed now: the last holder may let go when no event loop will run again (the
    // application's has ended). The object itself goes from the event loop, as the last holder
    // may let go inside one of its process's signals (the termination handler), which the
    // QProcess must outlive.
    channel->stop();
    channel->deleteLater();
}

void ProcessChannel::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.disconnect(this);
        process_.kill();
        process_.waitForFinished();
    }
    failWrites(QStringLiteral("the channel was released"));
    input_.close();
    exit_.open(exitOfProcess());
}

QCoro::Task<std::shared_ptr<ProcessChannel>> ProcessChannel::start(LaunchParameters parameters, std::function<void()> terminationHandler, LogSite site)
{
    if (const std::optional<QString> problem = launchProblem(parameters))
        throw AgentProcessError(AgentProcessError::Kind::launchFailed, *problem);

    std::shared_ptr<ProcessChannel> channel;
    try {
        channel.reset(new ProcessChannel(std::move(terminationHandler), std::move(site)), &ProcessChannel::release);
    } catch (const std::system_error &error) {
        // No pipe could be made (out of descriptors): a launch failure like any other.
        throw AgentProcessError(AgentProcessError::Kind::launchFailed, QString::fromLocal8Bit(error.what()));
    }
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

QCoro::Task<void> ProcessChannel::write(QByteArray bytes, Delivery delivery)
{
    return writeParts(std::move(bytes), QByteArray(), delivery);
}

QCoro::Task<void> ProcessChannel::writeParts(QByteArray head, QByteArray body, Delivery delivery)
{
    affinity_.check();
    if (writeFailure_)
        throw AgentProcessError(AgentProcessError::Kind::writeFailed, *writeFailure_);
    if (process_.state() != QProcess::Running)
        throw AgentProcessError(AgentProcessError::Kind::writeFailed, QStringLiteral("the process is not running"));
    if (head.isEmpty() && body.isEmpty())
        co_return;
    queuedBytes_ += head.size() + body.size();
    OneShot<bool> done;
    pendingWrites_.push_back({queuedBytes_, done});
    input_.write(std::move(head), std::move(body), delivery);
    // From here on the channel is neither touched nor held: a child that stops reading must not
    // keep its own channel alive. Releasing the channel fails the write.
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

ProcessExit ProcessChannel::exitOfProcess() const
{
    return {process_.exitCode(), process_.exitStatus() == QProcess::CrashExit};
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
    Logger::service().error(standardError_.takeText(), site_);
    failWrites(QStringLiteral("the process has exited"));
    input_.close();

    Logger::service().info(QStringLiteral("LSP terminate in terminationHandler"), site_);
    output_.finish();
    exit_.open(exitOfProcess());
    runTerminationHandler();
}

void ProcessChannel::runTerminationHandler()
{
    if (!terminationHandler_)
        return;
    // It runs inside a signal of the process: nothing it throws may unwind through Qt.
    try {
        terminationHandler_();
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("LSP terminationHandler failed: ") + QString::fromUtf8(error.what()), site_);
    } catch (...) {
        Logger::service().error(QStringLiteral("LSP terminationHandler failed with an unknown error"), site_);
    }
}
