#include <LspService/LanguageServer/ChildInputPipe.h>
#include <Support/AwaitHelpers.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Delivery = DataChannel::Delivery;
using TestSupport::waitUntil;

// What the child could read from its end right now.
QByteArray readable(int childEnd)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(childEnd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    return bytes;
}

} // namespace

// A notification costs the child no wake-up of its own: it goes with the next prompt message, or
// at the end of the pass when none follows. Prompt messages keep their order and the first of a
// pass is not held back.
TEST(ChildInputPipe, ANotificationGoesWithTheNextPromptMessageOrAtTheEndOfThePass)
{
    ChildInputPipe pipe([](qint64) {}, [](const QString &description) { ADD_FAILURE() << description.toStdString(); });
    const int childEnd = pipe.childEnd();
    ASSERT_EQ(::fcntl(childEnd, F_SETFL, ::fcntl(childEnd, F_GETFL) | O_NONBLOCK), 0);

    QList<QByteArray> seenInPass;
    bool passRan = false;
    QTimer::singleShot(0, [&] {
        pipe.write("cancel;", {}, Delivery::withNext);
        seenInPass.append(readable(childEnd));
        pipe.write("request;", {});
        seenInPass.append(readable(childEnd));
        pipe.write("second request;", {});
        pipe.write("change;", {}, Delivery::withNext);
        seenInPass.append(readable(childEnd));
        passRan = true;
    });
    ASSERT_TRUE(waitUntil([&] { return passRan; }));
    EXPECT_EQ(seenInPass, QList<QByteArray>({"", "cancel;request;", ""}));

    QByteArray atEndOfPass;
    ASSERT_TRUE(waitUntil([&] { return (atEndOfPass += readable(childEnd)) == "second request;change;"; }))
        << atEndOfPass.toStdString();

    // A notification alone in a pass goes at its end.
    QByteArray alone;
    QTimer::singleShot(0, [&] { pipe.write("alone;", {}, Delivery::withNext); });
    ASSERT_TRUE(waitUntil([&] { return (alone += readable(childEnd)) == "alone;"; })) << alone.toStdString();
}

// What the pipe has no room for waits in the caller's buffers and follows in order, whatever
// the parts' sizes and however many there are, also when the system takes a part in pieces.
TEST(ChildInputPipe, PartsFollowInOrderWhenThePipeFillsUp)
{
    qint64 reportedWritten = 0;
    ChildInputPipe pipe([&](qint64 count) { reportedWritten += count; }, [](const QString &description) { ADD_FAILURE() << description.toStdString(); });
    const int childEnd = pipe.childEnd();
    ASSERT_EQ(::fcntl(childEnd, F_SETFL, ::fcntl(childEnd, F_GETFL) | O_NONBLOCK), 0);

    QByteArray expected;
    QTimer::singleShot(0, [&] {
        for (int index = 0; index < 150; ++index) {
            const QByteArray head = "head " + QByteArray::number(index) + ";";
            const QByteArray body = index % 50 == 7 ? QByteArray(700 * 1024 + index, char('a' + index % 26)) : QByteArray::number(index * 31);
            pipe.write(head, body, index % 3 == 0 ? Delivery::prompt : Delivery::withNext);
            expected += head + body;
        }
    });
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] { return (received += readable(childEnd)).size() >= expected.size() && !expected.isEmpty(); }));
    EXPECT_TRUE(received == expected) << received.size() << " bytes of " << expected.size();
    EXPECT_EQ(reportedWritten, expected.size());
}
