#include "Strays.h"

#ifdef _WIN32

bool leaveStrays(const std::string &)
{
    return false;
}

#else

#include <fcntl.h>
#include <unistd.h>

namespace {

void noteAndWait(const std::string &fileName, const char *role)
{
    const std::string line = std::string(role) + ' ' + std::to_string(getpid()) + '\n';
    const int file = open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (file >= 0) {
        (void)!write(file, line.data(), line.size());
        close(file);
    }
    for (;;)
        pause();
}

} // namespace

bool leaveStrays(const std::string &fileName)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child > 0)
        return true;
    const pid_t grandchild = fork();
    if (grandchild == 0) {
        setsid();
        noteAndWait(fileName, "grandchild");
    }
    noteAndWait(fileName, "child");
    return true;
}

#endif
