#pragma once
// Written by hand for the reasons in EngineProcess.h. No Qt, so that a plain
// Windows program can test it.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>

namespace platform {

// A pipe cannot be watched by an event loop on Windows: a thread of its own
// reads it into a buffer that the owner's thread empties with take(). The
// reader waits while `pendingLimit` bytes are still to be taken, so memory
// stays bounded when the child writes faster than the owner takes.
class OutputPump {
public:
    // Called from the reader's thread when there is something to take or the
    // pipe has closed, once until the next take(): the owner posts a take()
    // to its own thread. It is called under the pump's lock: it must not
    // call back into the pump.
    using Wake = std::function<void()>;

    OutputPump(HANDLE readEnd, std::size_t pendingLimit, Wake wake);
    ~OutputPump(); // stop()s
    OutputPump(const OutputPump &) = delete;
    OutputPump &operator=(const OutputPump &) = delete;

    // What was read since the last take, in order.
    std::string take();
    // True once the pipe has closed (or the reader stopped), everything read
    // was taken and no wake is pending.
    bool drained();
    // Makes the reader give up at once, even in the middle of a read that a
    // grandchild holding the pipe would make last for ever.
    void abandon();
    // abandon()s and waits for the reader's end.
    void stop();

private:
    void readLoop();
    void wakeOnce(std::unique_lock<std::mutex> &lock);

    HANDLE readEnd_;
    std::size_t pendingLimit_;
    Wake wake_;
    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::condition_variable readerFinished_;
    std::string pending_;
    bool wakePosted_ = false;
    bool readerDone_ = false;
    bool abandoned_ = false;
    HANDLE readerThread_ = nullptr; // the reader's own, for cancelling its read
    std::thread reader_;
};

} // namespace platform
