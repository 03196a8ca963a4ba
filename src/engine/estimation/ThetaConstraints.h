#pragma once
// The model's linear constraints over the optimiser's vector, where fixed parameters are constants
// and parameters held equal one entry.

#include "FeasibleRegion.h"
#include "engine/model/ParameterConstraints.h"
#include "engine/model/Parameters.h"

#include <vector>

namespace engine {

// a'theta <= b (or = b) for each; throws EngineError for one that the fixed parameters alone make
// false, and leaves out one that they make always true.
std::vector<LinearConstraint> constraintsOverTheta(const std::vector<ParameterConstraint> &constraints,
                                                   const ParameterTable &parameters);

} // namespace engine
