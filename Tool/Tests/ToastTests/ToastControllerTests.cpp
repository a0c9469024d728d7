/*
 * Exercises the toast list from the call that raises a toast to the timer that removes it. A call
 * to toast() returns before the list changes; the running event loop then appends the message,
 * drops the oldest beyond three and announces the new list through messagesChanged. The tests
 * therefore wait for signals or list contents before they check anything, and pass a short
 * lifetime when they need to see toasts leave. The last group checks how long texts are shortened.
 */
#include <Toast/ToastController.h>

#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using TestSupport::waitForSignals;
using TestSupport::waitUntil;
using Message = ToastController::Message;

namespace {

// Reduces messages to their texts, since the ids differ from run to run and could not be written
// into an expected list.
QStringList contentsOf(const QList<Message> &messages)
{
    QStringList contents;
    for (const Message &message : messages)
        contents.append(message.content);
    return contents;
}

// Every list the controller announced, in order.
QList<QStringList> announcedLists(const QSignalSpy &spy)
{
    QList<QStringList> lists;
    for (const QList<QVariant> &arguments : spy)
        lists.append(contentsOf(arguments.front().value<QList<Message>>()));
    return lists;
}

} // namespace

TEST(ToastController, keepsTheThreeNewestAndAnEvictedToastsTimerRemovesNothing)
{
    ToastController controller({}, 200ms);
    QSignalSpy changes(&controller, &ToastController::messagesChanged);
    for (const char *content : {"1", "2", "3", "4"})
        controller.toast(QString::fromLatin1(content), ToastType::error);

    // The list is also empty before the loop has run at all, so emptiness alone would end this
    // wait at once; the count of four makes sure that every append has happened.
    ASSERT_TRUE(waitUntil([&] { return controller.messages().isEmpty() && changes.count() >= 4; }));
    // Three removals after the appends, one per toast still listed: the first one's timer,
    // which fires first, found nothing.
    EXPECT_TRUE(waitUntil([&] { return changes.count() == 7; }));
    // The fourth entry goes from 1, 2, 3 straight to 2, 3, 4: the append and the eviction are
    // announced as one change, and no list of four is ever seen. That makes four appends plus
    // three removals, seven in all.
    EXPECT_EQ(announcedLists(changes), (QList<QStringList>{{"1"}, {"1", "2"}, {"1", "2", "3"}, {"2", "3", "4"}, {"3", "4"}, {"4"}, {}}));
}

TEST(ToastController, twoEqualToastsAreShownApartAndLeaveApart)
{
    ToastController controller({}, 300ms);
    QSignalSpy changes(&controller, &ToastController::messagesChanged);
    controller.toast(QStringLiteral("same"), ToastType::warning, QStringLiteral("space"));
    // Waiting here gives the first toast its own announcement, so that changes[1] is the list with
    // both.
    ASSERT_TRUE(waitForSignals(changes, 1));
    controller.toast(QStringLiteral("same"), ToastType::warning, QStringLiteral("space"));
    ASSERT_TRUE(waitForSignals(changes, 2));
    const QList<Message> both = changes[1].front().value<QList<Message>>();
    ASSERT_EQ(both.size(), 2);
    EXPECT_NE(both[0].id, both[1].id);
    // Content, type and namespace are equal, so the id alone tells the two apart; a removal by
    // content could take the wrong one or both.
    EXPECT_NE(both[0], both[1]);

    // Each leaves by its own timer: the first one first, then the second.
    ASSERT_TRUE(waitForSignals(changes, 4));
    EXPECT_EQ(changes[2].front().value<QList<Message>>(), QList<Message>{both[1]});
    EXPECT_TRUE(changes[3].front().value<QList<Message>>().isEmpty());
}

TEST(ToastController, aToastFromAWorkerThreadChangesNothingUntilTheLoopRuns)
{
    ToastController controller;
    QThread *listThread = nullptr;
    // A direct connection runs the lambda on whichever thread emits the signal. A queued one would
    // run on the controller's thread in any case and prove nothing about where the list was
    // changed.
    QObject::connect(&controller, &ToastController::messagesChanged, &controller,
                     [&] { listThread = QThread::currentThread(); }, Qt::DirectConnection);
    std::thread worker([&] { controller.toast(QStringLiteral("from a worker"), ToastType::info); });
    // After the join the worker's call has surely returned, while this thread has not yet
    // processed events, so the list must still be empty.
    worker.join();
    EXPECT_TRUE(controller.messages().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !controller.messages().isEmpty(); }));
    EXPECT_EQ(listThread, QThread::currentThread());
    EXPECT_EQ(controller.messages().front().content, QStringLiteral("from a worker"));
}

TEST(ToastController, returnsBeforeTheListChangesAndKeepsTheMessageAsGiven)
{
    ToastController controller;
    // The text holds a placeholder and a tag, which any formatting or markup handling on the way
    // would alter.
    controller.toast(QStringLiteral("Login.failed.%1 <b>"), ToastType::error);
    EXPECT_TRUE(controller.messages().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return controller.messages().size() == 1; }));
    const Message &shown = controller.messages().front();
    EXPECT_EQ(shown.content, QStringLiteral("Login.failed.%1 <b>"));
    EXPECT_EQ(shown.type, ToastType::error);
    EXPECT_EQ(shown.toastNamespace, std::nullopt);
    EXPECT_FALSE(shown.id.isNull());
}

TEST(ToastController, aDirectWriteIsNotTrimmed)
{
    ToastController controller;
    QList<Message> four;
    for (int i = 0; i < 4; ++i)
        four.append(Message{std::nullopt, QUuid::createUuid(), ToastType::info, QString::number(i)});
    // Four is one more than toast() keeps, which shows that the limit belongs to toast() and not
    // to the setter.
    controller.setMessages(four);
    EXPECT_EQ(controller.messages().size(), 4);
}

TEST(ToastController, theSharedControllerIsOneAndLivesOnTheMainThread)
{
    ToastController *fromWorker = nullptr;
    // Within this test the worker asks first, so the controller must belong to the main thread
    // even when another thread is the one to request it.
    std::thread worker([&] { fromWorker = &ToastController::shared(); });
    worker.join();
    EXPECT_EQ(fromWorker, &ToastController::shared());
    EXPECT_EQ(fromWorker->thread(), QThread::currentThread());
}

namespace {

struct LongTextCase
{
    const char *name;
    QString given;
    QString shown;
};

using TestSupport::PrintTo;

class ALongToast : public testing::TestWithParam<LongTextCase>
{
};

// A server's whole reply on one line, as a failed sign-in quotes it.
const QString replyStart = QStringLiteral("GetAccountsAsync error, url: https://sign.example.test/plugin/accounts, response: {\"code\":500,\"message\":\"");

} // namespace

// A toast shows a line or two: the start of a longer text, cut between two characters, and an
// ellipsis.
TEST_P(ALongToast, ShowsItsStartAndAnEllipsis)
{
    ToastController controller;
    controller.toast(GetParam().given, ToastType::error);
    ASSERT_TRUE(waitUntil([&] { return controller.messages().size() == 1; }));
    EXPECT_EQ(controller.messages().front().content, GetParam().shown);
}

// The limit is 120 characters and two lines, with the ellipsis on top. An emoji with a skin tone
// takes four code units but counts as one character, so 120 of them, 480 units, are kept. In the
// row with spaces, 29 * 4 = 116 characters and four spaces reach 120, and the spaces at the cut
// are then dropped. The last row has 2 + 118 = 120 characters on two lines, so it fits and stays
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    ToastController, ALongToast,
    testing::Values(
        LongTextCase{"AServersWholeReply", replyStart + QString(64 * 1024, u'x') + QStringLiteral("\"}"),
                     replyStart + QString(120 - replyStart.size(), u'x') + QStringLiteral("…")},
        LongTextCase{"ThreeLines", QStringLiteral("第一行\n第二行\n第三行"), QStringLiteral("第一行\n第二行…")},
        LongTextCase{"ThreeLinesEndedByCarriageReturnAndLineFeed", QStringLiteral("one\r\ntwo \r\nthree"), QStringLiteral("one\r\ntwo…")},
        LongTextCase{"CharactersOfSeveralCodeUnits", QStringLiteral("👍🏽").repeated(130), QStringLiteral("👍🏽").repeated(120) + QStringLiteral("…")},
        LongTextCase{"SpacesAtTheCut", QStringLiteral("登录失败").repeated(29) + QStringLiteral("    after"), QStringLiteral("登录失败").repeated(29) + QStringLiteral("…")},
        LongTextCase{"TwoLinesOfAHundredAndTwentyCharacters", QStringLiteral("a\n") + QString(118, u'b'),
                     QStringLiteral("a\n") + QString(118, u'b')}),
    TestSupport::RowName());
