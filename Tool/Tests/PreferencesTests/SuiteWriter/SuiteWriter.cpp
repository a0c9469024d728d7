// Writes into a settings suite from a process of its own.
//   SuiteWriter <suite> set <key> <bool|integer|real|string> <value> [<key> <type> <value> ...]
//       one write per key, in order
//   SuiteWriter <suite> fill <prefix> <count> <other key>
//       prints "ready", waits for a line on standard input, then writes <prefix><i> = i for
//       i = 0, 1, ..., one write each: at least count of them, and on until <other key>, written
//       by another process, has come in from the file; prints how many it wrote
#include <Preferences/UserDefaults.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::optional<QVariant> parse(const QString &type, const QString &text)
{
    bool ok = true;
    QVariant value;
    if (type == u"bool")
        value = text == u"true";
    else if (type == u"integer")
        value = text.toLongLong(&ok);
    else if (type == u"real")
        value = text.toDouble(&ok);
    else if (type == u"string")
        value = text;
    else
        return std::nullopt;
    return ok ? std::optional<QVariant>(value) : std::nullopt;
}

int fail(const char *message)
{
    std::fprintf(stderr, "SuiteWriter: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2)
        return fail("usage: SuiteWriter <suite> set|fill ...");
    const std::shared_ptr<UserDefaults> suite = UserDefaults::suiteNamed(arguments[0]);
    if (!suite)
        return fail("the suite name is refused");

    if (arguments[1] == u"set") {
        if ((arguments.size() - 2) % 3 != 0)
            return fail("set takes key, type and value triples");
        for (qsizetype i = 2; i < arguments.size(); i += 3) {
            const std::optional<QVariant> value = parse(arguments[i + 1], arguments[i + 2]);
            if (!value)
                return fail("unknown type or malformed value");
            suite->setValueForKey(*value, arguments[i]);
        }
        return 0;
    }
    if (arguments[1] == u"fill" && arguments.size() == 5) {
        bool ok = false;
        const int count = arguments[3].toInt(&ok);
        if (!ok)
            return fail("count is not a number");
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        // Going on until the other writer's key is seen makes the two runs overlap, however late
        // a loaded machine lets the other one start.
        int written = 0;
        while (written < count || !suite->valueForKey(arguments[4])) {
            suite->setValueForKey(QVariant(qlonglong(written)), arguments[2] + QString::number(written));
            ++written;
        }
        std::cout << written << std::endl;
        return 0;
    }
    return fail("unknown command");
}
