// Logs one line of each level with a capturing sink in place of the journal and prints the levels
// of the entries that reached it, one a line, then the number of lines the in-memory list holds
// ("list 3"). Whether debug logging is on is read once per
// process, so each setting of the environment needs a process of its own.

#include <Logger/Logger.h>
#include <Logger/LogsManager.h>

#include <Support/CapturingLogSink.h>

#include <cstdio>

int main()
{
    const std::shared_ptr<TestSupport::CapturingLogSink> sink = TestSupport::CapturingLogSink::install();
    const Logger logger(QStringLiteral("com.example.probe"), QStringLiteral("Probe"));
    logger.debug(QStringLiteral("a debug line"));
    logger.info(QStringLiteral("an info line"));
    logger.error(QStringLiteral("an error line"));
    for (const TestSupport::CapturedLogEntry &entry : sink->entries()) {
        switch (entry.type) {
        case Platform::OsLogType::Debug:
            std::puts("debug");
            break;
        case Platform::OsLogType::Info:
            std::puts("info");
            break;
        case Platform::OsLogType::Error:
            std::puts("error");
            break;
        }
    }
    std::printf("list %d\n", int(LogsManager::shared().logsTemp().size()));
    return 0;
}
