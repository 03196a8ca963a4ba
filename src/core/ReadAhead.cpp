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
        try {
            QByteArrayView piece;
            more = source_.next(piece);
            if (more) {
                slot.bytes.resize(piece.size());
                std::memcpy(slot.bytes.data(), piece.data(), size_t(piece.size()));
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = std::current_exception();
            finished_ = true;
            changed_.notify_all();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (more)
            slot.full = true;
        else
            finished_ = true;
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
