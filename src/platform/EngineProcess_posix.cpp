#include "EngineProcess.h"

#include "ArgumentVector_posix.h"
#include "StrayProcesses.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

constexpr qsizetype kChunkBytes = 64 * 1024;
// Reads per wake-up before the event loop gets its turn again.
constexpr int kChunksPerTurn = 16;
// After the engine's end, what its children may still have written is taken
// up to this many reads; the rest is theirs to lose.
constexpr int kChunksAfterEnd = 256;
// How often the event loop looks whether the engine has ended. The pipe's
// end of file does not tell: a child of the engine may hold it open. Once
// the pipe is closed the end is usually a moment away, so it is looked for
// more often for a while.
constexpr int kReapIntervalMs = 20;
constexpr int kReapIntervalAfterCloseMs = 1;
constexpr int kQuickReaps = 100;

} // namespace

struct EngineProcess::Private {
    pid_t pid = -1;
    int readEnd = -1;
    bool running = false;
    QSocketNotifier *notifier = nullptr;
    QTimer reaper;
    int quickReapsLeft = 0;
    StrayProcesses strays;

    // Once the engine has been reaped: its process group, then whatever it
    // left that came back to this process.
    void endWhatItStarted()
    {
        kill(-pid, SIGKILL);
        strays.endOrphans();
    }

    void closeReadEnd()
    {
        delete notifier;
        notifier = nullptr;
        if (readEnd >= 0)
            close(readEnd);
        readEnd = -1;
    }
};

EngineProcess::EngineProcess(QObject *parent) : QObject(parent), d_(std::make_unique<Private>())
{
    d_->reaper.setInterval(kReapIntervalMs);
    connect(&d_->reaper, &QTimer::timeout, this, [this] {
        int status = 0;
        const pid_t reaped = waitpid(d_->pid, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR)) {
            if (d_->quickReapsLeft > 0 && --d_->quickReapsLeft == 0)
                d_->reaper.setInterval(kReapIntervalMs);
            return;
        }
        d_->reaper.stop();
        d_->running = false;
        d_->endWhatItStarted();
        // What the engine wrote before its end is in the pipe by now.
        for (int i = 0; i < kChunksAfterEnd && d_->readEnd >= 0; ++i) {
            QByteArray chunk(kChunkBytes, Qt::Uninitialized);
            const ssize_t got = read(d_->readEnd, chunk.data(), size_t(chunk.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            chunk.truncate(got);
            emit output(chunk);
        }
        d_->closeReadEnd();
        emit ended();
    });
}

EngineProcess::~EngineProcess()
{
    if (d_->running) {
        kill(-d_->pid, SIGKILL);
        int status = 0;
        while (waitpid(d_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        d_->endWhatItStarted();
    }
    d_->closeReadEnd();
}

int EngineProcess::start(const QString &program, const QStringList &argv)
{
    const QByteArray path = QFile::encodeName(program);
    ArgumentVector arguments(argv);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return errno;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In a process group of its own the engine may not read the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // An engine whose reader is gone should end on its next write.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    d_->strays.catchOrphans();
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, &attributes, arguments.data(),
                                  environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (error != 0) {
        close(pipeEnds[0]);
        d_->strays.endOrphans();
        return error;
    }

    d_->pid = pid;
    d_->readEnd = pipeEnds[0];
    d_->running = true;
    fcntl(d_->readEnd, F_SETFL, fcntl(d_->readEnd, F_GETFL) | O_NONBLOCK);
    d_->notifier = new QSocketNotifier(qintptr(d_->readEnd), QSocketNotifier::Read, this);
    connect(d_->notifier, &QSocketNotifier::activated, this, [this] {
        for (int i = 0; i < kChunksPerTurn; ++i) {
            QByteArray chunk(kChunkBytes, Qt::Uninitialized);
            const ssize_t got = read(d_->readEnd, chunk.data(), size_t(chunk.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return; // nothing more for now
            if (got == 0) {
                // Every writer has closed the pipe; the reaper sees the end.
                d_->notifier->setEnabled(false);
                d_->quickReapsLeft = kQuickReaps;
                d_->reaper.setInterval(kReapIntervalAfterCloseMs);
                return;
            }
            chunk.truncate(got);
            emit output(chunk);
        }
    });
    d_->reaper.start();
    return 0;
}

bool EngineProcess::isRunning() const
{
    return d_->running;
}

void EngineProcess::stop()
{
    if (d_->running)
        kill(-d_->pid, SIGKILL);
}

} // namespace platform
