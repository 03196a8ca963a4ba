#pragma once
// Written by hand: Qt has no bounded hand-over between two threads; two
// slots, a mutex and a condition variable are all this needs.

#include "TextPane.h"

#include <QByteArray>

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// Hands on the pieces of another source, which is read on a thread of its
// own one piece ahead: reading a file and turning its line breaks overlap
// with the pane's taking in of the piece before. The source's errors come
// out of next() where its pieces end.
class ReadAhead : public TextSource {
public:
    // source is read only by the thread from here on; it must outlive this.
    explicit ReadAhead(TextSource &source);
    // Waits for the piece being read, then stops.
    ~ReadAhead() override;
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    qint64 expectedSize() const override { return expectedSize_; }
    bool next(QByteArrayView &piece) override;

private:
    struct Slot {
        QByteArray bytes;
        bool full = false;
    };

    void read();

    TextSource &source_;
    const qint64 expectedSize_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Slot, 2> slots_;
    int taking_ = 0; // the slot next() hands on next
    int held_ = -1;  // the slot whose bytes next() last handed on
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread reader_;
};
