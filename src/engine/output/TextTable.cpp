#include "TextTable.h"

#include <algorithm>

namespace engine {

TextTable::TextTable(std::vector<std::string> titles)
    : titles_(std::move(titles))
{
}

void TextTable::addRow(std::vector<std::string> cells)
{
    cells.resize(titles_.size());
    rows_.push_back(std::move(cells));
}

std::string TextTable::render() const
{
    const size_t columns = titles_.size();
    std::vector<size_t> width(columns, 0);
    std::vector<bool> used(columns, false);
    for (size_t c = 0; c < columns; ++c) {
        width[c] = titles_[c].size();
        for (const auto &row : rows_) {
            width[c] = std::max(width[c], row[c].size());
            used[c] = used[c] || !row[c].empty();
        }
        used[c] = used[c] || !titles_[c].empty();
    }
    auto line = [&](auto cellOf) {
        std::string out;
        for (size_t c = 0; c < columns; ++c) {
            if (!used[c])
                continue;
            std::string cell = cellOf(c);
            cell.resize(width[c] + 1, ' ');
            out += cell;
        }
        return out + '\n';
    };
    std::string out = line([&](size_t c) { return titles_[c]; });
    out += line([&](size_t c) { return std::string(titles_[c].size(), '-'); });
    for (const auto &row : rows_)
        out += line([&](size_t c) { return row[c]; });
    return out;
}

} // namespace engine
