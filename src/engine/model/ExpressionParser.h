#pragma once
// Expressions with the format's precedence, loosest first: || OR && AND (one level, left);
// comparisons (right); prefix !; + -; * /; % mod MOD (right); ^ ** (right); unary -; functions.
// A prefix operator takes everything that binds tighter than itself to its right, so
// `! 0 + 1` is !(0 + 1) and `2 * ! 0 + 1` is 2 * !(0 + 1), as the reference engine reads them.

#include "TokenCursor.h"

namespace engine {

// Reads one expression; stops before the first token that cannot continue it. Random coefficients,
// `B [ S ]` and `B { S }`, only where `randomCoefficients` (a generalized utility).
ExprPtr parseExpression(TokenCursor &cursor, bool randomCoefficients = false);

} // namespace engine
