/*
 * Checks how EditorExtensionProbe finds out whether an editor extension is enabled, first by its
 * reading of given output, then by whole runs of a program. For the runs, a shell script in a
 * temporary folder takes the place of pluginkit in Platform::ProgramTable. The script notes its
 * arguments in a file beside it, which tells a test whether and how it was run. It has to be
 * entered in the table before isEnabled is called.
 */
#include <HostApp/EditorExtensionProbe.h>

#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <Platform/ProgramTable.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct OutputCase
{
    const char *name;
    QByteArray output;
    bool enabled;
};

using TestSupport::PrintTo;

class RegistryOutput : public testing::TestWithParam<OutputCase>
{
};

TEST_P(RegistryOutput, IsReadByItsFirstCharacterAfterTrimming)
{
    EXPECT_EQ(EditorExtensionProbe::isEnabledOutput(GetParam().output), GetParam().enabled);
}

// The first character after the white space decides: "+" and "i" count as enabled, "-" and "?" do
// not, nor does empty output. The last row begins with "+" but ends in the bytes 0xff and 0xfe,
// which occur in no UTF-8 text, and counts as not enabled.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryOutput,
                         testing::Values(OutputCase{"EnabledWithSpacesAndLineBreak", "  +  id(1.0)\n", true},
                                         OutputCase{"Empty", "", false}, OutputCase{"OnlySpaces", "   ", false},
                                         OutputCase{"Disabled", "- id", false}, OutputCase{"Unknown", "? id", false},
                                         OutputCase{"AnyOtherFirstCharacter", "\n\tid(1.0)", true},
                                         OutputCase{"InvalidUtf8", QByteArray("+ id\xff\xfe", 6), false}),
                         TestSupport::RowName());

class RegistryProgram : public testing::Test
{
protected:
    // The table outlives the test, so the script's path has to be taken out before its folder is
    // deleted.
    void TearDown() override { Platform::ProgramTable::setPath(Platform::ExternalProgram::pluginkit, std::nullopt); }

    // A registry that records its arguments in a file and then runs the body.
    void registry(const QByteArray &body)
    {
        QFile file(folder.filePath(QStringLiteral("registry")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each argument gets a line of its own, so the file also shows where one argument ends and
        // the next begins.
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder.filePath(QStringLiteral("arguments")).toUtf8() + "'\n" + body + "\n");
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Platform::ProgramTable::setPath(Platform::ExternalProgram::pluginkit, file.fileName());
    }
    // The file exists only once the script has started, so "not run" means that no program was
    // launched.
    QByteArray arguments() const
    {
        QFile file(folder.filePath(QStringLiteral("arguments")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("not run");
    }

    QTemporaryDir folder;
};

TEST_F(RegistryProgram, RunsWithAnArgumentListAndReadsItsAnswer)
{
    registry("printf '  +  com.example.app.EditorExtension(1.0)\\n'");
    EXPECT_TRUE(TestSupport::await(EditorExtensionProbe::isEnabled(QStringLiteral("com.example.app.EditorExtension"))));
    EXPECT_EQ(arguments(), "-m\n-p\ncom.apple.dt.Xcode.extension.source-editor\n-i\ncom.example.app.EditorExtension\n");
}

TEST_F(RegistryProgram, AnIdentifierThatIsNotReverseDnsIsNotPassedOn)
{
    registry("printf '+ x'");
    // The script would answer "+", so a false here comes from the check of the identifier. The
    // rows have forbidden characters, no dot, a leading hyphen that could pass for an option, and
    // an empty part.
    for (const QString &identifier : {QStringLiteral("x; rm -rf ~"), QStringLiteral("single"), QStringLiteral("-i.x"), QStringLiteral("a..b")}) {
        EXPECT_FALSE(TestSupport::await(EditorExtensionProbe::isEnabled(identifier))) << identifier.toStdString();
    }
    EXPECT_EQ(arguments(), "not run");
}

TEST_F(RegistryProgram, WithoutARegistryNothingRunsAndTheExtensionIsNotAdded)
{
    // An empty path stands for no program at all, whereas std::nullopt brings back the system's
    // own entry.
    Platform::ProgramTable::setPath(Platform::ExternalProgram::pluginkit, QString());
    EXPECT_FALSE(TestSupport::await(EditorExtensionProbe::isEnabled(QStringLiteral("com.example.app.EditorExtension"))));
    // The system's own table has no registry on Linux.
    Platform::ProgramTable::setPath(Platform::ExternalProgram::pluginkit, std::nullopt);
    EXPECT_FALSE(TestSupport::await(EditorExtensionProbe::isEnabled(QStringLiteral("com.example.app.EditorExtension"))));
    EXPECT_EQ(arguments(), "not run");
}

TEST_F(RegistryProgram, ARegistryThatDoesNotAnswerInTimeCountsAsNotAdded)
{
    // The answer is already written when the time runs out and must still not count. With exec,
    // sleep takes over the shell's process, so no child is left behind holding the output open.
    registry("printf '+ id'; exec sleep 30");
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(TestSupport::await(EditorExtensionProbe::isEnabled(QStringLiteral("com.example.app.EditorExtension"), 200ms)));
    // Far above the limit of 200 ms to allow for a slow machine, yet well below the 30 seconds of
    // the sleep.
    EXPECT_LT(elapsed.elapsed(), 10000);
}

} // namespace
