#include "StandardOutput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void copyToStandardOutput(QByteArrayView bytes)
{
    // Non-blocking only for the moment of the write: the open file may be
    // shared with the shell that started the program.
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0)
        return;
    if (!(flags & O_NONBLOCK) && ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0)
        return;
    const char *data = bytes.data();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= size_t(written);
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

} // namespace platform
