#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace enginebench {

ChildRun runChild(const std::string &program, const std::vector<std::string> &arguments,
                  const std::string &directory, const std::string &outputFile, double limitSeconds)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ChildRun run;
    for (;;) {
        const pid_t ended = wait4(pid, &status, limitSeconds > 0.0 ? WNOHANG : 0, &usage);
        if (ended == pid)
            break;
        if (ended != 0)
            throw std::runtime_error("wait4 failed");
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > limitSeconds) {
            kill(pid, SIGKILL);
            run.stopped = true;
            if (wait4(pid, &status, 0, &usage) != pid)
                throw std::runtime_error("wait4 failed");
            break;
        }
        usleep(100000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    return run;
}

} // namespace enginebench
