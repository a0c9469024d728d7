#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Reads the output of /usr/bin/env: each line is split at its first "=" into name and value,
// both trimmed. A line without "=" or with an empty name adds nothing; a later line wins over an
// earlier one of the same name. Values may hold "=".
QProcessEnvironment parseEnvironmentListing(const QByteArray &output);
