#include <QProcess>

#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool leakCheckIsBuiltIn = true;
#else
constexpr bool leakCheckIsBuiltIn = false;
#endif

struct ProbeRun
{
    int exitCode;
    QByteArray standardError;
};

ProbeRun runProbe(const QString &mode)
{
    QProcess probe;
    probe.start(QStringLiteral(LEAK_CHECK_PROBE), {mode});
    EXPECT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    return {probe.exitCode(), probe.readAllStandardError()};
}

} // namespace

// A program that can run the JavaScript engine keeps the leak check for every process that did
// not load it, and one that did ends cleanly rather than in the leak check's fault on the
// engine's threads.
TEST(SanitizerLeakCheck, StaysOnUnlessTheEngineWasLoaded)
{
    if (!leakCheckIsBuiltIn)
        GTEST_SKIP() << "the leak check runs in the sanitizer build";

    const ProbeRun withoutEngine = runProbe(QStringLiteral("plain"));
    EXPECT_NE(withoutEngine.exitCode, 0);
    EXPECT_TRUE(withoutEngine.standardError.contains("LeakSanitizer: detected memory leaks")) << withoutEngine.standardError.toStdString();

    const ProbeRun withEngine = runProbe(QStringLiteral("engine"));
    EXPECT_EQ(withEngine.exitCode, 0) << withEngine.standardError.toStdString();
}
