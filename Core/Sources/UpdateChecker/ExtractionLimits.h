#pragma once

#include <QtGlobal>

// How much an update archive may unpack to. A signed archive is trusted to be ours, not to be
// small: a few compressed megabytes can unpack to more than the disk holds.
struct ExtractionLimits
{
    qint64 totalBytes = qint64(2) << 30;
    qint64 entryBytes = qint64(1) << 30;
    qint64 entries = 100'000;
};
