#pragma once
// One variable over the rows of a sample, shared between the data table, the expressions and the
// sample so that no column is ever held twice.

#include <memory>
#include <vector>

namespace engine {

using Column = std::vector<double>;
using SharedColumn = std::shared_ptr<Column>;

} // namespace engine
