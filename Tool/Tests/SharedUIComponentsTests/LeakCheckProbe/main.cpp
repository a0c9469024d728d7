// Loses one allocation on purpose, after highlighting a line of code when asked to ("engine"), so
// that the tests see what the sanitizer build's leak check makes of a program that links the
// JavaScript engine's test support.
#include <SharedUIComponents/HighlightJs.h>

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

// Visible outside this file, so that the compiler keeps the stores to it.
void *volatile lostAllocation = nullptr;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "engine") == 0) {
        HighlightJs *engine = HighlightJs::forThisThread();
        if (engine == nullptr || !engine->highlightHtml(QStringLiteral("int x = 1;"), QStringLiteral("cpp")))
            return 2;
    }
    lostAllocation = std::malloc(64);
    lostAllocation = nullptr;
    return 0;
}
