#pragma once
// Writing outputs whole: an output is complete or absent and replaces its directory entry, never
// writing through a link planted there nor into a file that has other names.

#include "engine/base/InputFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

// Writes a new file beside the target and renames it over the target's entry; throws EngineError
// on any failure.
void writeWholeFile(const std::string &path, const std::string &content);
std::string temporaryOf(const std::string &path);

// A new file in place of the entry `path`, for an output written as the run goes (the log); null
// when it cannot be created.
FilePointer replaceWithNewFile(const std::string &path);

// The first of `outputs` that names `file` or the same file by another name (device and inode).
std::optional<std::string> outputThatIs(const std::string &file, const std::vector<std::string> &outputs);

} // namespace engine
