/*
 * Checks that addresses in Qt's messages lose their query and fragment, first in the text function
 * alone and then through the installed handler. The handler test changes process-wide state in a
 * fixed order: the recorder goes in first, the filter on top of it, and Qt's default handler comes
 * back at the end.
 */
#include <Logger/QtMessageFilter.h>

#include <QStringList>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

namespace {

struct FilterCase
{
    const char *message;
    const char *printed;
};

void PrintTo(const FilterCase &value, std::ostream *out)
{
    *out << '"' << value.message << '"';
}

class QtMessageAddresses : public testing::TestWithParam<FilterCase>
{
};

TEST_P(QtMessageAddresses, LoseQueryAndFragment)
{
    EXPECT_EQ(QtMessageFilter::withoutQueries(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().printed));
}

// An address ends at the quote, bracket or space after it, which stays, so two addresses in one
// line are cut separately. Outside an address, "?" and "#" are left alone.
INSTANTIATE_TEST_SUITE_P(
    Table, QtMessageAddresses,
    testing::Values(FilterCase{"This plugin does not support QPlatformServices::openUrl() for 'https://sso.example.com/authorize?state=s-1#s-1'.",
                               "This plugin does not support QPlatformServices::openUrl() for 'https://sso.example.com/authorize'."},
                    FilterCase{"QUrl(\"http://127.0.0.1:8080/a?b=c\")", "QUrl(\"http://127.0.0.1:8080/a\")"},
                    FilterCase{"<https://a.example/?code=1>", "<https://a.example/>"},
                    FilterCase{"from https://a.example/x?y=1 and ftp://b.example#z on", "from https://a.example/x and ftp://b.example on"},
                    FilterCase{"HTTPS://A.example/?Q", "HTTPS://A.example/"},
                    FilterCase{"https://a.example/path stays", "https://a.example/path stays"},
                    FilterCase{"no address? none # here", "no address? none # here"},
                    FilterCase{"", ""}));

// A message handler is a plain function pointer and cannot capture, so the recorded texts live
// here.
QStringList handedOn;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    handedOn.append(message);
}

TEST(QtMessageFilter, HandsEveryMessageOnOnceWithoutQueries)
{
    handedOn.clear();
    qInstallMessageHandler(&recordMessage);
    QtMessageFilter::install();
    // A second install must not make the filter its own successor, or messages would never reach
    // the recorder.
    QtMessageFilter::install();
    qWarning("Unable to launch 'https://sso.example.com/authorize?state=s-1'");
    qDebug("plain text");
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(handedOn, (QStringList{QStringLiteral("Unable to launch 'https://sso.example.com/authorize'"), QStringLiteral("plain text")}));
}

} // namespace
