#include "ProcessLauncher.h"

#include "ArgumentVector_posix.h"

#include <QFile>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace platform {

int runAndWait(const QString &program, const QStringList &argv)
{
    const QByteArray path = QFile::encodeName(program);
    ArgumentVector arguments(argv);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.constData(), nullptr, nullptr, arguments.data(),
                                  environ);
    if (error != 0)
        return error;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace platform
