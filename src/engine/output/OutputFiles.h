#pragma once
// Reading inputs and writing outputs whole: an output is complete or absent, never half written.

#include <optional>
#include <string>

namespace engine {

std::optional<std::string> readWholeFile(const std::string &path); // nullopt when it cannot be opened
bool fileExists(const std::string &path);

// Writes beside the target and renames over it; throws EngineError on any failure.
void writeWholeFile(const std::string &path, const std::string &content);
void appendToFile(const std::string &path, const std::string &content);

} // namespace engine
