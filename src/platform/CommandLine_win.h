#pragma once

#include <string>
#include <vector>

namespace platform {

// The command line that the C runtime's parser splits back into argv, each
// argument whole, blanks, quotes and backslashes included.
std::wstring windowsCommandLine(const std::vector<std::wstring> &argv);

} // namespace platform
