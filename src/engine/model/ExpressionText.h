#pragma once
// An expression written back as text, every operation in parentheses.

#include "Expression.h"

#include <string>

namespace engine {

std::string expressionText(const Expr &expr);

} // namespace engine
