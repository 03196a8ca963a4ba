#include "OutputPump_win.h"

#include <chrono>

namespace platform {

namespace {

constexpr DWORD kChunkBytes = 64 * 1024;

} // namespace

OutputPump::OutputPump(HANDLE readEnd, std::size_t pendingLimit, Wake wake)
    : readEnd_(readEnd), pendingLimit_(pendingLimit), wake_(std::move(wake)),
      reader_([this] { readLoop(); })
{
}

OutputPump::~OutputPump()
{
    stop();
}

void OutputPump::readLoop()
{
    // std::thread's native handle is no Win32 handle under every runtime
    // (winpthreads gives a pthread_t): the thread names itself for the cancel.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &readerThread_, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    std::string buffer(kChunkBytes, '\0');
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (abandoned_)
                break;
        }
        DWORD got = 0;
        if (!ReadFile(readEnd_, buffer.data(), kChunkBytes, &got, nullptr) || got == 0)
            break;
        std::unique_lock<std::mutex> lock(mutex_);
        roomFreed_.wait(lock, [this] { return pending_.size() < pendingLimit_ || abandoned_; });
        if (abandoned_)
            break;
        pending_.append(buffer.data(), got);
        wakeOnce(lock);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    readerDone_ = true;
    wakeOnce(lock);
    readerFinished_.notify_all();
}

void OutputPump::wakeOnce(std::unique_lock<std::mutex> &)
{
    if (wakePosted_)
        return;
    wakePosted_ = true;
    wake_();
}

std::string OutputPump::take()
{
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes.swap(pending_);
        wakePosted_ = false;
    }
    roomFreed_.notify_one();
    return bytes;
}

bool OutputPump::drained()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return readerDone_ && !wakePosted_ && pending_.empty();
}

void OutputPump::abandon()
{
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    roomFreed_.notify_one();
    if (readerThread_ && !readerDone_)
        CancelSynchronousIo(readerThread_);
}

void OutputPump::stop()
{
    if (!reader_.joinable())
        return;
    // The reader may be between two reads when it is cancelled: cancel until
    // it has seen that it is to stop.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!readerDone_) {
        lock.unlock();
        abandon();
        lock.lock();
        readerFinished_.wait_for(lock, std::chrono::milliseconds(20));
    }
    lock.unlock();
    reader_.join();
    if (readerThread_)
        CloseHandle(readerThread_);
    readerThread_ = nullptr;
}

} // namespace platform
