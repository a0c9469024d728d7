#pragma once

#include <QString>

// Gives this test process a bundle identifier base of its own, so that its keychain items and
// settings suite never meet those of tests running in parallel on the same Secret Service.
QString testBundleIdentifierBase();
