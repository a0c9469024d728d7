/*
 * Checks which addresses an opener passes on to its handler and which outcome the caller gets,
 * using a recording opener so that no browser starts. A refused address must never reach the
 * handler, while a failure comes from a handler that was given an acceptable one. The last test
 * swaps the process-wide shared opener and puts it back.
 */
#include <Platform/UrlOpener.h>
#include <Support/AwaitHelpers.h>
#include <Support/RecordingUrlOpener.h>

#include <QList>

#include <gtest/gtest.h>

using Platform::UrlOpener;

namespace {

using RecordingOpener = TestSupport::RecordingUrlOpener;

struct AddressCase
{
    const char *address;
    bool opened;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AddressCase; a failing row then shows its address.
void PrintTo(const AddressCase &example, std::ostream *out)
{
    *out << '"' << example.address << '"';
}

class UrlOpenerAddresses : public testing::TestWithParam<AddressCase>
{
};

} // namespace

TEST_P(UrlOpenerAddresses, OpensOnlyWebAddresses)
{
    RecordingOpener opener;
    const QUrl url(QString::fromUtf8(GetParam().address));
    const UrlOpener::Outcome outcome = TestSupport::await(opener.open(url));
    if (GetParam().opened) {
        EXPECT_EQ(outcome, UrlOpener::Outcome::opened);
        // Comparing the whole list also proves that the address was handed over once and
        // unchanged.
        EXPECT_EQ(opener.handed, QList<QUrl>{url});
    } else {
        EXPECT_EQ(outcome, UrlOpener::Outcome::refused);
        EXPECT_TRUE(opener.handed.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UrlOpenerAddresses,
                         testing::Values(AddressCase{"https://example.com/login?code=1", true},
                                         AddressCase{"http://127.0.0.1:8080/", true},
                                         AddressCase{"HTTPS://example.com", true},
                                         AddressCase{"file:///etc/passwd", false},
                                         AddressCase{"javascript:alert(1)", false},
                                         AddressCase{"ssh://example.com", false},
                                         AddressCase{"x-scheme-handler://run", false},
                                         AddressCase{"/usr/bin/xterm", false},
                                         AddressCase{"https://", false},
                                         AddressCase{"", false}));

TEST(UrlOpener, ReportsAHandlerThatCannotOpen)
{
    RecordingOpener opener;
    opener.succeed = false;
    EXPECT_EQ(TestSupport::await(opener.open(QUrl("https://example.com"))), UrlOpener::Outcome::failed);
}

TEST(UrlOpener, SharedOpenerCanBeReplacedAndRestored)
{
    // Held so that the final comparison proves a null argument brings back this same instance, not
    // a newly made one.
    const std::shared_ptr<UrlOpener> desktop = UrlOpener::shared();
    const auto fake = std::make_shared<RecordingOpener>();
    UrlOpener::setShared(fake);
    EXPECT_EQ(UrlOpener::shared(), fake);
    UrlOpener::setShared(nullptr);
    EXPECT_EQ(UrlOpener::shared(), desktop);
}
