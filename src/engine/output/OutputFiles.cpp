#include "OutputFiles.h"

#include "engine/base/EngineError.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

std::string temporaryOf(const std::string &path)
{
    return path + ".part";
}

void writeWholeFile(const std::string &path, const std::string &content)
{
    const std::string temporary = temporaryOf(path);
    {
        FilePointer out = replaceWithNewFile(temporary);
        const bool written = out && std::fwrite(content.data(), 1, content.size(), out.get()) == content.size()
            && std::fflush(out.get()) == 0;
        const bool closed = out && std::fclose(out.release()) == 0;
        if (!written || !closed) {
            std::remove(temporary.c_str());
            throw EngineError("Cannot write " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Some systems refuse to rename over an existing file.
        std::remove(path.c_str());
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::remove(temporary.c_str());
            throw EngineError("Cannot write " + path);
        }
    }
}

// Created only if nothing has the name, so never through a link: the name's old entry (a leftover,
// a planted link, another name of some file) is removed first, and what it pointed at stays as it was.
FilePointer replaceWithNewFile(const std::string &path)
{
    std::remove(path.c_str());
#ifdef _WIN32
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return FilePointer(fd < 0 ? nullptr : _fdopen(fd, "wb"));
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE *file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return FilePointer(file);
#endif
}

std::optional<std::string> outputThatIs(const std::string &file, const std::vector<std::string> &outputs)
{
    const std::filesystem::path named = std::filesystem::path(file).lexically_normal();
    for (const std::string &output : outputs) {
        std::error_code error;
        if (named == std::filesystem::path(output).lexically_normal() || std::filesystem::equivalent(file, output, error))
            return output;
    }
    return std::nullopt;
}

} // namespace engine
