#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>
#include <vector>

// Splits a stream into lines at CR, LF or CR LF while holding no more than
// one chunk of it, so files of any size pass through in constant memory.
class LineReader {
public:
    explicit LineReader(std::istream &in);

    // The next line without its break; false once the stream is used up.
    // The view is valid until the next call.
    bool next(std::string_view &line);

    std::uint64_t bytes() const { return bytes_; }
    std::uint64_t lines() const { return lines_; }

private:
    void fill();

    std::istream &in_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool skipLineFeed_ = false;
    bool atEnd_ = false;
    std::uint64_t bytes_ = 0;
    std::uint64_t lines_ = 0;
};
