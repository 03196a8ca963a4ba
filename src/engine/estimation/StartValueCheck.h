#pragma once
// The utilities at the start values: where one is not a number in a row where its alternative is
// available (the log of a non-positive value, 0 to a negative power, an overflow of exp), the data
// or the start values are wrong, and the estimation does not begin.

#include "engine/data/Sample.h"
#include "engine/model/ChoiceModel.h"

#include <Eigen/Dense>

namespace engine {

// Throws EngineError naming the first such row (its data file line), the alternative, its
// generalized utility and the values of the columns it reads there.
void checkUtilitiesAtStart(const ChoiceModel &model, const Sample &sample, const Eigen::VectorXd &p);

} // namespace engine
