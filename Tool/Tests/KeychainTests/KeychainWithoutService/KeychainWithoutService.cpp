// Tries every keychain operation once and prints how each ended, one line each, for a test that
// runs it on a session bus without a Secret Service.
//   KeychainWithoutService <value to store>

#include <Keychain/Keychain.h>

#include <cstdio>

namespace {

const char *caseName(Keychain::Error::Case errorCase)
{
    switch (errorCase) {
    case Keychain::Error::Case::failedToDeleteFromKeyChain:
        return "failedToDeleteFromKeyChain";
    case Keychain::Error::Case::failedToUpdateOrSetItem:
        break;
    }
    return "failedToUpdateOrSetItem";
}

template<typename Operation>
void report(const char *name, Operation operation)
{
    try {
        std::printf("%s: %s\n", name, operation());
    } catch (const Keychain::Error &error) {
        std::printf("%s: %s\n", name, caseName(error.errorCase()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const QString value = QString::fromLocal8Bit(argv[1]);
    Keychain keychain(QStringLiteral("apiKey"));
    report("update", [&] {
        keychain.update(value, QStringLiteral("token"));
        return "stored";
    });
    report("get", [&] { return keychain.get(QStringLiteral("token")) ? "found" : "nothing"; });
    report("getAll", [&] { return keychain.getAll().isEmpty() ? "empty" : "found"; });
    report("remove", [&] {
        keychain.remove(QStringLiteral("token"));
        return "removed";
    });
    return 0;
}
