#include "SampleStatistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Calls take(index, cell) for each blank-separated cell; returns the count.
template<typename Take>
std::size_t forEachCell(std::string_view line, Take take)
{
    std::size_t index = 0;
    std::size_t i = 0;
    const std::size_t size = line.size();
    for (;;) {
        while (i < size && isBlank(line[i]))
            ++i;
        if (i == size)
            return index;
        const std::size_t start = i;
        while (i < size && !isBlank(line[i]))
            ++i;
        take(index++, line.substr(start, i - start));
    }
}

bool parseNumber(std::string_view cell, double &value)
{
    if (cell.size() > 1 && cell.front() == '+')
        cell.remove_prefix(1);
    const char *end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    // "nan" and "inf" parse, but would make every figure of the column useless.
    return error == std::errc() && stop == end && std::isfinite(value);
}

std::string formatted(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::general, 10);
    return std::string(text, result.ptr);
}

} // namespace

void SampleStatistics::addLine(std::string_view line)
{
    if (!haveHeader_) {
        forEachCell(line, [this](std::size_t, std::string_view name) {
            columns_.push_back(Column{std::string(name)});
        });
        haveHeader_ = !columns_.empty();
        return;
    }
    const std::size_t cells = forEachCell(line, [this](std::size_t index, std::string_view cell) {
        addCell(index, cell);
    });
    if (cells == 0)
        return;
    ++rows_;
    if (cells != columns_.size())
        ++raggedRows_;
}

void SampleStatistics::addCell(std::size_t index, std::string_view cell)
{
    if (index >= columns_.size()) {
        ++extraCells_;
        return;
    }
    double value = 0;
    if (!parseNumber(cell, value)) {
        ++nonNumericCells_;
        return;
    }
    Column &column = columns_[index];
    if (column.count == 0) {
        column.minimum = column.maximum = value;
    } else {
        column.minimum = std::min(column.minimum, value);
        column.maximum = std::max(column.maximum, value);
    }
    column.sum += value;
    ++column.count;
}

void SampleStatistics::write(std::ostream &out, const std::string &dataName) const
{
    out << "Sample statistics\n"
           "=================\n"
           "Written by the Quillbrook stand-in engine. It describes the data file as it\n"
           "stands: no observation was excluded and no model was estimated.\n\n"
        << "Data file:          " << dataName << '\n'
        << "Rows:               " << rows_ << '\n'
        << "Columns:            " << columns_.size() << '\n'
        << "Non-numeric cells:  " << nonNumericCells_ << " (left out of the figures below)\n"
        << "Ragged rows:        " << raggedRows_ << " (more or fewer cells than columns)\n"
        << "Cells beyond the last column: " << extraCells_ << "\n\n";

    std::size_t nameWidth = 6;
    for (const Column &column : columns_)
        nameWidth = std::max(nameWidth, column.name.size());
    out << std::left << std::setw(int(nameWidth)) << "Column" << std::right
        << std::setw(12) << "Values" << std::setw(18) << "Minimum" << std::setw(18)
        << "Maximum" << std::setw(18) << "Mean" << '\n';
    for (const Column &column : columns_) {
        const bool empty = column.count == 0;
        out << std::left << std::setw(int(nameWidth)) << column.name << std::right
            << std::setw(12) << column.count
            << std::setw(18) << (empty ? "-" : formatted(column.minimum))
            << std::setw(18) << (empty ? "-" : formatted(column.maximum))
            << std::setw(18) << (empty ? "-" : formatted(column.sum / double(column.count)))
            << '\n';
    }
}
