/*
 * Runs a separate probe program once for each setting of an environment variable and compares what
 * it prints with the expected levels. A fresh process is needed each time, because the setting is
 * read once per process.
 */
#include <QProcess>
#include <QStringList>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct DebugLoggingCase
{
    // nullopt means the variable is absent from the probe's environment, which is a different case
    // from being set to some value.
    std::optional<const char *> variable;
    const char *levels;
};

void PrintTo(const DebugLoggingCase &value, std::ostream *out)
{
    *out << "NAVELLO_DEBUG_LOG=" << value.variable.value_or("(unset)");
}

class DebugLogging : public testing::TestWithParam<DebugLoggingCase>
{
};

// Debug lines can carry whole documents the user edits: they reach the journal only while debug
// logging is turned on. The in-memory list keeps them either way.
TEST_P(DebugLogging, DecidesWhetherDebugLinesReachTheJournal)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first, so a value in the environment of the test run cannot leak into the unset
    // case.
    environment.remove(QStringLiteral("NAVELLO_DEBUG_LOG"));
    if (GetParam().variable)
        environment.insert(QStringLiteral("NAVELLO_DEBUG_LOG"), QString::fromLatin1(*GetParam().variable));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(DEBUG_LINE_PROBE), QStringList());
    // Also false when the probe could not be started, in which case errorString tells why.
    ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLatin1(probe.readAllStandardOutput()), QString::fromLatin1(GetParam().levels));
}

// The in-memory count is 3 in each row, so turning debug off hides the line from the sink but not
// from the list.
INSTANTIATE_TEST_SUITE_P(Table, DebugLogging,
                         testing::Values(DebugLoggingCase{std::nullopt, "info\nerror\nlist 3\n"},
                                         DebugLoggingCase{"", "info\nerror\nlist 3\n"},
                                         DebugLoggingCase{"0", "info\nerror\nlist 3\n"},
                                         DebugLoggingCase{"1", "debug\ninfo\nerror\nlist 3\n"}));

} // namespace
