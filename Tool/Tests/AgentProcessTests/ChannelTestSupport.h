#pragma once

#include <LspService/LanguageServer/DataChannel.h>
#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace ChannelTestSupport {

inline QCoro::Task<std::optional<QByteArray>> nextIncoming(std::shared_ptr<DataChannel> channel)
{
    co_return co_await channel->incoming().next();
}

// The next incoming block, or none when the stream has ended; fails the test after the time-out.
inline std::optional<QByteArray> next(const std::shared_ptr<DataChannel> &channel)
{
    return TestSupport::await(nextIncoming(channel));
}

inline QCoro::Task<void> writeTo(std::shared_ptr<DataChannel> channel, QByteArray bytes)
{
    co_await channel->write(std::move(bytes));
}

inline void write(const std::shared_ptr<DataChannel> &channel, const QByteArray &bytes)
{
    TestSupport::await(writeTo(channel, bytes));
}

// The texts of the captured lines at `level` whose function is `function`, without the line's
// prefix ("message: " and what follows).
inline QStringList loggedMessages(const TestSupport::CapturingLogSink &sink, Platform::OsLogType level, const QString &function)
{
    const QString marker = QStringLiteral(" function: ") + function + QStringLiteral(" message: ");
    QStringList messages;
    for (const TestSupport::CapturedLogEntry &entry : sink.entries()) {
        const qsizetype at = entry.message.indexOf(marker);
        if (entry.type == level && at >= 0)
            messages.append(entry.message.sliced(at + marker.size()));
    }
    return messages;
}

} // namespace ChannelTestSupport
