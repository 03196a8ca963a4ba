#pragma once
// One entry of [LinearConstraints]: [-] term {+|- term} op number, a term being a parameter name or
// number * name, op one of <=, =, >=. A coefficient may carry its own sign (B1 + -1 * B2), as the
// reference engine writes them back.

#include "ModelFile.h"
#include "TokenCursor.h"

#include <optional>

namespace engine {

// Throws EngineError "FILE:LINE:COLUMN: expected ..." on a syntax error. A network GEV term
// ( nodeA , nodeB ), which this engine does not estimate, gives its position in `networkTerm`.
LinearConstraintEntry parseLinearConstraint(TokenCursor &cursor, std::optional<SourcePos> &networkTerm);

} // namespace engine
