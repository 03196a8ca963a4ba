#include "ReadAhead.h"

#include <cstring>

ReadAhead::ReadAhead(TextSource &source) : source_(source), expectedSize_(source.expectedSize())
{
    reader_ = std::thread([this] { read(); });
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

void ReadAhead::read()
{
    for (int filling = 0;; filling ^= 1) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !slots_[filling].full || stopping_; });
            if (stopping_)
                return;
        }
        // The slot is not full, so next() does not touch it meanwhile.
        Slot &slot = slots_[filling];
        bool more = false;
        std::exception_ptr error;
        try {
            QByteArrayView piece;
            more = source_.next(piece);
            if (more) {
                slot.bytes.resize(piece.size());
                std::memcpy(slot.bytes.data(), piece.data(), size_t(piece.size()));
            }
        } catch (...) {
            // A failed copy too: the slot stays empty.
            more = false;
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        slot.full = more;
        finished_ = !more;
        error_ = error;
        changed_.notify_all();
        if (!more)
            return;
    }
}

bool ReadAhead::next(QByteArrayView &piece)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_ >= 0) {
        slots_[held_].full = false;
        held_ = -1;
        changed_.notify_all();
    }
    Slot &slot = slots_[taking_];
    changed_.wait(lock, [&] { return slot.full || finished_; });
    if (!slot.full) {
        if (error_)
            std::rethrow_exception(error_);
        return false;
    }
    piece = slot.bytes;
    held_ = taking_;
    taking_ ^= 1;
    return true;
}
