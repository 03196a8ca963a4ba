#include "OptimizerOptions.h"

#include "engine/base/EngineError.h"

#include <cmath>
#include <string>

namespace engine {

namespace {

void require(bool holds, const std::string &setting, const std::string &range)
{
    if (!holds)
        throw EngineError("Optimiser setting " + setting + " must be " + range);
}

} // namespace

void OptimizerOptions::check() const
{
    require(maxIterations >= 0, "maxIterations", "0 or more");
    require(std::isfinite(tolerance) && tolerance > 0.0, "tolerance", "a positive number");
    require(exactHessianBelow > 0.0 && exactHessianBelow < 1.0, "exactHessianBelow", "between 0 and 1");
    require(std::isfinite(initialRadius) && initialRadius > 0.0, "initialRadius", "a positive number");
    require(uselessStepsBeforeCauchy >= 1, "uselessStepsBeforeCauchy", "1 or more");
    require(stalledStepsBeforeExactHessian >= 1, "stalledStepsBeforeExactHessian", "1 or more");
}

} // namespace engine
