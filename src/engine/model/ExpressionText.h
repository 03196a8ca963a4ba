#pragma once
// An expression written back as text, every operation in parentheses.

#include "Expression.h"

#include <string>

namespace engine {

std::string expressionText(const Expr &expr);

// As the format's reports print a generalized utility: every operation in parentheses but the
// outermost and those that are a function's operand, the operands of each padded with blanks,
// numbers with six significant digits.
std::string utilityExpressionText(const Expr &expr);

} // namespace engine
