#pragma once
// An expression written back as text, every operation in parentheses.

#include "Expression.h"

#include <string>

namespace engine {

std::string expressionText(const Expr &expr);

// As the format's reports print a generalized utility: every operation but the outermost in
// parentheses, the operands of each padded with blanks, numbers with six significant digits.
std::string utilityExpressionText(const Expr &expr);

} // namespace engine
