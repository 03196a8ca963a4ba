#include "EngineProcess.h"

#include "CommandLine_win.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <windows.h>

namespace platform {

namespace {

constexpr DWORD kChunkBytes = 64 * 1024;
// The reader waits while this much is still to be handed to the event loop,
// so that memory stays bounded when the engine writes faster than it is shown.
constexpr qsizetype kPendingLimit = 4 * 1024 * 1024;
// After the engine's end, how long a child of it may keep the pipe open.
constexpr int kChildGraceMs = 500;

} // namespace

// A pipe cannot be watched by the event loop on Windows: a thread reads it
// and hands what it read to the event loop's thread.
struct EngineProcess::Private {
    EngineProcess *owner = nullptr;
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE readEnd = nullptr;
    QWinEventNotifier *exitNotifier = nullptr;
    QTimer childGrace;
    std::thread reader;
    bool running = false;
    bool engineEnded = false;

    std::mutex mutex;
    std::condition_variable roomFreed;
    std::condition_variable readerFinished;
    QByteArray pending;
    bool deliveryPosted = false;
    bool readerDone = false;
    bool abandon = false;

    void readLoop();
    void postDelivery(std::unique_lock<std::mutex> &);
    void deliver();
    void finishWhenDone();
    void abandonReader();
    void release();
};

void EngineProcess::Private::readLoop()
{
    QByteArray buffer(qsizetype(kChunkBytes), Qt::Uninitialized);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (abandon)
                break;
        }
        DWORD got = 0;
        if (!ReadFile(readEnd, buffer.data(), kChunkBytes, &got, nullptr) || got == 0)
            break;
        std::unique_lock<std::mutex> lock(mutex);
        roomFreed.wait(lock, [this] { return pending.size() < kPendingLimit || abandon; });
        if (abandon)
            break;
        pending.append(buffer.constData(), qsizetype(got));
        postDelivery(lock);
    }
    std::unique_lock<std::mutex> lock(mutex);
    readerDone = true;
    postDelivery(lock);
    readerFinished.notify_all();
}

void EngineProcess::Private::postDelivery(std::unique_lock<std::mutex> &)
{
    if (deliveryPosted)
        return;
    deliveryPosted = true;
    QMetaObject::invokeMethod(owner, [this] { deliver(); }, Qt::QueuedConnection);
}

void EngineProcess::Private::deliver()
{
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bytes.swap(pending);
        deliveryPosted = false;
    }
    roomFreed.notify_one();
    if (!bytes.isEmpty())
        emit owner->output(bytes);
    finishWhenDone();
}

void EngineProcess::Private::finishWhenDone()
{
    if (!running || !engineEnded)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!readerDone || deliveryPosted || !pending.isEmpty())
            return;
    }
    running = false;
    childGrace.stop();
    release();
    emit owner->ended();
}

void EngineProcess::Private::abandonReader()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandon = true;
    }
    roomFreed.notify_one();
    if (reader.joinable())
        CancelSynchronousIo(reader.native_handle());
}

void EngineProcess::Private::release()
{
    if (reader.joinable()) {
        // The reader may be between two reads when it is cancelled: cancel
        // until it has seen that it is to stop.
        std::unique_lock<std::mutex> lock(mutex);
        while (!readerDone) {
            lock.unlock();
            abandonReader();
            lock.lock();
            readerFinished.wait_for(lock, std::chrono::milliseconds(20));
        }
        lock.unlock();
        reader.join();
    }
    delete exitNotifier;
    exitNotifier = nullptr;
    for (HANDLE *handle : {&readEnd, &process, &job}) {
        if (*handle)
            CloseHandle(*handle);
        *handle = nullptr;
    }
}

EngineProcess::EngineProcess(QObject *parent) : QObject(parent), d_(std::make_unique<Private>())
{
    d_->owner = this;
    d_->childGrace.setSingleShot(true);
    d_->childGrace.setInterval(kChildGraceMs);
    connect(&d_->childGrace, &QTimer::timeout, this, [this] { d_->abandonReader(); });
}

EngineProcess::~EngineProcess()
{
    if (d_->running) {
        if (d_->job)
            TerminateJobObject(d_->job, 1);
        else
            TerminateProcess(d_->process, 1);
    }
    d_->release();
}

int EngineProcess::start(const QString &program, const QStringList &argv)
{
    SECURITY_ATTRIBUTES inheritable = {};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;

    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&d_->readEnd, &writeEnd, &inheritable, 0))
        return int(GetLastError());
    SetHandleInformation(d_->readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nullInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullInput;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;

    std::wstring commandLine = windowsCommandLine(argv).toStdWString();
    const std::wstring application = program.toStdWString();
    PROCESS_INFORMATION info = {};
    // Suspended until it is in its job, so that nothing it starts escapes;
    // its output is read here, so it needs no console window.
    const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &info);
    const DWORD error = started ? 0 : GetLastError();
    CloseHandle(writeEnd);
    if (nullInput != INVALID_HANDLE_VALUE)
        CloseHandle(nullInput);
    if (!started) {
        CloseHandle(d_->readEnd);
        d_->readEnd = nullptr;
        return int(error);
    }

    d_->job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!d_->job
        || !SetInformationJobObject(d_->job, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits)
        || !AssignProcessToJobObject(d_->job, info.hProcess)) {
        // Without a job (an old system that cannot nest them), stop() ends
        // the engine alone.
        if (d_->job)
            CloseHandle(d_->job);
        d_->job = nullptr;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    d_->process = info.hProcess;
    d_->running = true;

    d_->exitNotifier = new QWinEventNotifier(d_->process, this);
    connect(d_->exitNotifier, &QWinEventNotifier::activated, this, [this] {
        d_->exitNotifier->setEnabled(false);
        d_->engineEnded = true;
        d_->childGrace.start();
        d_->finishWhenDone();
    });
    d_->reader = std::thread([this] { d_->readLoop(); });
    return 0;
}

bool EngineProcess::isRunning() const
{
    return d_->running;
}

void EngineProcess::stop()
{
    if (!d_->running)
        return;
    if (d_->job)
        TerminateJobObject(d_->job, 1);
    else
        TerminateProcess(d_->process, 1);
}

} // namespace platform
