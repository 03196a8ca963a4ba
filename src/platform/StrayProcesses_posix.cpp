#include "StrayProcesses.h"

#ifdef __linux__

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// A process never seen to fork away from the sweep: bounded, so that a
// process that keeps forking cannot hold the program.
constexpr int kMaxSweeps = 1000;

// The parent in /proc/PID/stat: "PID (NAME) STATE PPID ...", NAME being
// any bytes, the last ")" ends it.
pid_t parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields[1].toLong()) : -1;
}

std::vector<pid_t> childrenOfThisProcess()
{
    std::vector<pid_t> children;
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const pid_t pid = pid_t(entry.toLong(&isNumber));
        if (isNumber && parentOf(entry) == self)
            children.push_back(pid);
    }
    return children;
}

} // namespace

void StrayProcesses::catchOrphans()
{
    ownChildren_ = childrenOfThisProcess();
    catching_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

void StrayProcesses::endOrphans()
{
    if (!catching_)
        return;
    // Each one ended hands its own children to this process, for the next
    // sweep; a sweep that finds none is the last.
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        std::vector<pid_t> strays = childrenOfThisProcess();
        strays.erase(std::remove_if(strays.begin(), strays.end(),
                                    [this](pid_t pid) {
                                        return std::find(ownChildren_.begin(), ownChildren_.end(),
                                                         pid)
                                               != ownChildren_.end();
                                    }),
                     strays.end());
        if (strays.empty())
            break;
        for (const pid_t pid : strays)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : strays) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    catching_ = false;
}

} // namespace platform

#else

namespace platform {

void StrayProcesses::catchOrphans() {}
void StrayProcesses::endOrphans() {}

} // namespace platform

#endif
