#pragma once

#include <QtGlobal>
#include <optional>

// The process's resident memory now and at its peak so far, in bytes; empty
// where the platform does not tell.
std::optional<qint64> residentBytes();
std::optional<qint64> peakResidentBytes();
