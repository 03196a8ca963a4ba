#pragma once

#include <QByteArrayView>

// This program's standard output, where the engine's output is copied on: it
// may be a pipe whose reader is gone (a launcher piping it through head) or
// one nobody drains, and neither may end or freeze the program.
namespace platform {

// At start-up: a write to a pipe without a reader fails instead of ending
// the program.
void ignoreBrokenPipes();

// Writes what the standard output takes at once and drops the rest.
void copyToStandardOutput(QByteArrayView bytes);

} // namespace platform
