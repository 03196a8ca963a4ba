#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Describes a data file fed to it line by line: the first non-blank line
// names the columns, every later non-blank line is a row of numbers
// separated by blanks or tabs. Cells that are not numbers are counted and
// left out; so are cells beyond the last named column.
class SampleStatistics {
public:
    void addLine(std::string_view line);

    std::uint64_t rows() const { return rows_; }
    std::size_t columns() const { return columns_.size(); }

    // The ".sta" text.
    void write(std::ostream &out, const std::string &dataName) const;

private:
    struct Column {
        std::string name;
        std::uint64_t count = 0;
        double minimum = 0;
        double maximum = 0;
        double sum = 0;
    };

    void addCell(std::size_t column, std::string_view cell);

    bool haveHeader_ = false;
    std::vector<Column> columns_;
    std::uint64_t rows_ = 0;
    std::uint64_t nonNumericCells_ = 0;
    std::uint64_t raggedRows_ = 0;
    std::uint64_t extraCells_ = 0;
};
