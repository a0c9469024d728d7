// Tries every keychain operation once and prints how each ended, one line each, for a test that
// runs it on a session bus without a Secret Service.
//   KeychainWithoutService <value to store>

#include <Keychain/Keychain.h>

#include <QCoreApplication>

#include <cstdio>

namespace {

const char *caseName(Keychain::Error::Case errorCase)
{
    switch (errorCase) {
    case Keychain::Error::Case::failedToDeleteFromKeyChain:
        return "failedToDeleteFromKeyChain";
    case Keychain::Error::Case::noAnswer:
        return "noAnswer";
    case Keychain::Error::Case::failedToUpdateOrSetItem:
        break;
    }
    return "failedToUpdateOrSetItem";
}

QCoro::Task<const char *> update(Keychain &keychain, QString value)
{
    co_await keychain.update(value, QStringLiteral("token"));
    co_return "stored";
}

QCoro::Task<const char *> get(Keychain &keychain)
{
    const std::optional<QString> value = co_await keychain.get(QStringLiteral("token"));
    co_return value ? "found" : "nothing";
}

QCoro::Task<const char *> getAll(Keychain &keychain)
{
    const QMap<QString, QString> values = co_await keychain.getAll();
    co_return values.isEmpty() ? "empty" : "found";
}

QCoro::Task<const char *> remove(Keychain &keychain)
{
    co_await keychain.remove(QStringLiteral("token"));
    co_return "removed";
}

// The operation's outcome, or the case it failed with. QCoro::waitFor never returns from a task
// that throws, so nothing may be thrown out of this one.
QCoro::Task<const char *> outcome(QCoro::Task<const char *> operation)
{
    try {
        const char *ended = co_await std::move(operation);
        co_return ended;
    } catch (const Keychain::Error &error) {
        co_return caseName(error.errorCase());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication application(argc, argv);
    const QString value = QString::fromLocal8Bit(argv[1]);
    Keychain keychain(QStringLiteral("apiKey"));
    std::printf("update: %s\n", QCoro::waitFor(outcome(update(keychain, value))));
    std::printf("get: %s\n", QCoro::waitFor(outcome(get(keychain))));
    std::printf("getAll: %s\n", QCoro::waitFor(outcome(getAll(keychain))));
    std::printf("remove: %s\n", QCoro::waitFor(outcome(remove(keychain))));
    return 0;
}
