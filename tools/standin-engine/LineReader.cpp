#include "LineReader.h"

#include <cstring>

namespace {
constexpr std::size_t kChunk = std::size_t(1) << 20;
}

LineReader::LineReader(std::istream &in) : in_(in), buffer_(kChunk) {}

bool LineReader::next(std::string_view &line)
{
    std::size_t scanned = 0; // bytes after begin_ already known to hold no break
    for (;;) {
        // The LF of a CR LF pair may arrive with the next chunk.
        if (skipLineFeed_ && begin_ < end_) {
            if (buffer_[begin_] == '\n')
                ++begin_;
            skipLineFeed_ = false;
            scanned = 0;
        }
        const char *base = buffer_.data();
        for (std::size_t i = begin_ + scanned; i < end_; ++i) {
            const char c = base[i];
            if (c == '\n' || c == '\r') {
                line = std::string_view(base + begin_, i - begin_);
                begin_ = i + 1;
                skipLineFeed_ = c == '\r';
                ++lines_;
                return true;
            }
        }
        scanned = end_ - begin_;
        if (atEnd_) {
            if (begin_ == end_)
                return false;
            line = std::string_view(base + begin_, end_ - begin_);
            begin_ = end_;
            ++lines_;
            return true;
        }
        fill();
    }
}

void LineReader::fill()
{
    const std::size_t kept = end_ - begin_;
    if (begin_ > 0 && kept > 0)
        std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2); // a line longer than a chunk
    in_.read(buffer_.data() + end_, std::streamsize(buffer_.size() - end_));
    const std::streamsize got = in_.gcount();
    if (got <= 0) {
        atEnd_ = true;
        return;
    }
    end_ += std::size_t(got);
    bytes_ += std::uint64_t(got);
}
