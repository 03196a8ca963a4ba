#pragma once
// Written by hand, as EngineProcess is: the operating system's error number
// for a failed start, and argv[0] as given.

#include <QString>
#include <QStringList>

namespace platform {

// Starts program (a path to the executable itself, no search of PATH) with
// the given argument vector, argv[0] included, in the current directory and
// environment, with standard input, output and error shared with this
// process; then waits, without a time limit, until it has ended.
// Returns 0 when it ran, otherwise the operating system's error number for
// the failed start. The program's own exit status is not reported.
int runAndWait(const QString &program, const QStringList &argv);

} // namespace platform
