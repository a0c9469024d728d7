#include "../GuiBenchmarkMain.h"

// The shapes register themselves (one file per reader); some readers need a running application.
int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
