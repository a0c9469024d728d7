#include <Platform/ProgramTable.h>
#include <Support/TemporaryMainBundle.h>

#include <QDir>

#include <gtest/gtest.h>

using Platform::ExternalProgram;
using Platform::ProgramTable;

TEST(ProgramTable, OnLinuxOnlyTheLaunchAgentStandInHasAPathAndItLivesInTheRunningBundle)
{
    const TestSupport::TemporaryMainBundle bundle;
    EXPECT_EQ(ProgramTable::path(ExternalProgram::launchctl),
              QDir(bundle.bundle().contentsPath()).filePath("MacOS/launchctl"));
    for (const ExternalProgram missing :
         {ExternalProgram::pluginkit, ExternalProgram::osascript, ExternalProgram::open})
        EXPECT_TRUE(ProgramTable::path(missing).isEmpty());
}

TEST(ProgramTable, AnEntryCanBePointedElsewhereOrMarkedMissingAndRestored)
{
    const TestSupport::TemporaryMainBundle bundle;
    const QString standIn = ProgramTable::path(ExternalProgram::launchctl);

    ProgramTable::setPath(ExternalProgram::pluginkit, QStringLiteral("/tmp/fake-pluginkit"));
    ProgramTable::setPath(ExternalProgram::launchctl, QString());
    EXPECT_EQ(ProgramTable::path(ExternalProgram::pluginkit), "/tmp/fake-pluginkit");
    EXPECT_TRUE(ProgramTable::path(ExternalProgram::launchctl).isEmpty());

    ProgramTable::setPath(ExternalProgram::pluginkit, std::nullopt);
    ProgramTable::setPath(ExternalProgram::launchctl, std::nullopt);
    EXPECT_TRUE(ProgramTable::path(ExternalProgram::pluginkit).isEmpty());
    EXPECT_EQ(ProgramTable::path(ExternalProgram::launchctl), standIn);
}
