#pragma once

#include <QStringList>

namespace platform {

// The command line that the C runtime's parser splits back into argv, each
// argument whole, blanks, quotes and backslashes included.
QString windowsCommandLine(const QStringList &argv);

} // namespace platform
