#include "InputFiles.h"

#include "EngineError.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

[[noreturn]] void notRegular(const std::string &path, const std::string &what)
{
    throw EngineError("The " + what + " " + path
                      + " is not a regular file (a FIFO, a device or a directory): this engine reads only regular"
                        " files");
}

} // namespace

FilePointer openRegularFile(const std::string &path, const std::string &what)
{
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return nullptr;
    if (!std::filesystem::is_regular_file(status))
        notRegular(path, what);
    return FilePointer(std::fopen(path.c_str(), "rb"));
#else
    // Opening a FIFO without a writer would wait for one; without blocking it returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        notRegular(path, what);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE *file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return FilePointer(file);
#endif
}

std::optional<std::string> readWholeFile(const std::string &path, const std::string &what)
{
    const FilePointer file = openRegularFile(path, what);
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, got);
    if (std::ferror(file.get()))
        throw EngineError("Cannot read " + path);
    return content;
}

bool fileExists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace engine
