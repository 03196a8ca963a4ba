#include "EngineProcess.h"

#include "ChildProcess_win.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    ChildProcess child;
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
        if (!ReadFile(child.readEnd, buffer.data(), kChunkBytes, &got, nullptr) || got == 0)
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
    closeChildProcess(child);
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
    if (d_->running)
        terminateChildProcess(d_->child);
    d_->release();
}

int EngineProcess::start(const QString &program, const QStringList &argv)
{
    std::vector<std::wstring> arguments;
    arguments.reserve(std::size_t(argv.size()));
    for (const QString &argument : argv)
        arguments.push_back(argument.toStdWString());
    const DWORD error = startChildProcess(program.toStdWString(), arguments, d_->child);
    if (error != 0)
        return int(error);
    d_->running = true;

    d_->exitNotifier = new QWinEventNotifier(d_->child.process, this);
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
    if (d_->running)
        terminateChildProcess(d_->child);
}

} // namespace platform
