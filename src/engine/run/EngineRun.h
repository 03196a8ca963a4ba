#pragma once
// One run of the engine in the current directory: `quillbrook-engine MODEL DATA [DATA ...]`.

#include <string>
#include <vector>

namespace engine {

// Returns the process exit status: 0 when the report was written, 1 on any error (then in the log),
// 2 when no model is named.
int runEngine(const std::vector<std::string> &arguments);

} // namespace engine
