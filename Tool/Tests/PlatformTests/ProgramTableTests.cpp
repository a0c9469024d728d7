/*
 * Checks where the program table finds external programs by default, on PATH and after an
 * override. An override outlives the call that sets it and PATH belongs to the whole process, so
 * the tests that change either put it back before they end.
 */
#include <Platform/ProgramTable.h>
#include <Support/StandInBrowser.h>
#include <Support/TemporaryMainBundle.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::ExternalProgram;
using Platform::ProgramTable;

TEST(ProgramTable, OnLinuxTheLaunchAgentStandInLivesInTheRunningBundleAndTheMacOnlyProgramsAreMissing)
{
    const TestSupport::TemporaryMainBundle bundle;
    EXPECT_EQ(ProgramTable::path(ExternalProgram::launchctl),
              QDir(bundle.bundle().contentsPath()).filePath("MacOS/launchctl"));
    for (const ExternalProgram missing :
         {ExternalProgram::pluginkit, ExternalProgram::osascript, ExternalProgram::open})
        EXPECT_TRUE(ProgramTable::path(missing).isEmpty());
}

// xdg-open is the desktop's own: wherever PATH has it at the time, and nowhere else.
TEST(ProgramTable, XdgOpenIsFoundOnPath)
{
    const QByteArray path = qgetenv("PATH");
    const TestSupport::StandInBrowser browser;
    qputenv("PATH", browser.onPath({}).value(QStringLiteral("PATH")).toUtf8());
    const QString found = ProgramTable::path(ExternalProgram::xdgOpen);
    // An empty directory as the whole PATH shows that the lookup runs afresh on each call and has
    // no fallback location. Both results are stored first, so PATH is already restored when they
    // are compared.
    const QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    const QString missing = ProgramTable::path(ExternalProgram::xdgOpen);
    qputenv("PATH", path);

    EXPECT_EQ(found, browser.program());
    EXPECT_EQ(missing, QString());
}

TEST(ProgramTable, AnEntryCanBePointedElsewhereOrMarkedMissingAndRestored)
{
    const TestSupport::TemporaryMainBundle bundle;
    // Taken before any override, while the bundle exists, so the last check can tell a restored
    // default from a merely non-empty path.
    const QString standIn = ProgramTable::path(ExternalProgram::launchctl);

    ProgramTable::setPath(ExternalProgram::pluginkit, QStringLiteral("/tmp/fake-pluginkit"));
    // An empty string is itself an override, hiding a program that has a default; std::nullopt
    // below removes the override instead.
    ProgramTable::setPath(ExternalProgram::launchctl, QString());
    EXPECT_EQ(ProgramTable::path(ExternalProgram::pluginkit), "/tmp/fake-pluginkit");
    EXPECT_TRUE(ProgramTable::path(ExternalProgram::launchctl).isEmpty());

    ProgramTable::setPath(ExternalProgram::pluginkit, std::nullopt);
    ProgramTable::setPath(ExternalProgram::launchctl, std::nullopt);
    EXPECT_TRUE(ProgramTable::path(ExternalProgram::pluginkit).isEmpty());
    EXPECT_EQ(ProgramTable::path(ExternalProgram::launchctl), standIn);
}
