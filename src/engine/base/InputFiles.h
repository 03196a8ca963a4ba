#pragma once
// Reading inputs whole: an input is a regular file or an error, never a wait on a FIFO or a device.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace engine {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Null when nothing can be opened by that name; throws EngineError, naming `what` and the path,
// when the name is a FIFO, a device, a directory or anything else but a regular file.
FilePointer openRegularFile(const std::string &path, const std::string &what);

std::optional<std::string> readWholeFile(const std::string &path, const std::string &what = "file");
bool fileExists(const std::string &path); // without opening it

} // namespace engine
