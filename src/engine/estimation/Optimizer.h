#pragma once
// Minimises a smooth function over bounds and linear constraints by a trust-region Newton (or
// quasi-Newton) method whose steps stay inside the feasible region.

#include "FeasibleRegion.h"
#include "OptimizerOptions.h"

#include <Eigen/Dense>

#include <functional>
#include <string>

namespace engine {

struct ObjectiveValue {
    double value = 0.0;
    Eigen::VectorXd gradient;
    Eigen::MatrixXd hessian;
    Eigen::VectorXd detail; // whatever else the objective computed with the value, untouched here
};

// The exact Hessian where it is dear: asked for once, when the gradient is small, so that the
// last steps are Newton steps.
using ExactHessian = std::function<Eigen::MatrixXd(const Eigen::VectorXd &, const ObjectiveValue &)>;

struct IterationReport {
    int iteration = 0;
    double value = 0.0;
    double gradientNorm = 0.0;
    double radius = 0.0;
};

enum class OptimizerStop {
    Converged,
    IterationLimit,
    RadiusBelowRoundOff, // no step of any length improves f: as far as this precision goes
    NoFiniteStep,        // the region shrank to nothing with every trial point's f or gradient not finite
    NonFiniteStart,      // f, its gradient or the Hessian is not finite at the start
};

struct OptimizerResult {
    Eigen::VectorXd x;
    ObjectiveValue at;
    double startValue = 0.0;
    int iterations = 0;
    int invalidSteps = 0; // trial points where f or its derivatives were not finite
    int uselessSteps = 0; // steps the bounds and constraints cut to no decrease
    int renewedHessians = 0; // times the quasi-Newton model was replaced by the exact Hessian after a stall
    OptimizerStop stop = OptimizerStop::Converged;
    ObjectiveValue lastInvalid; // the last trial point's, when it was not finite
    std::string diagnostic;

    bool converged() const { return stop == OptimizerStop::Converged; }
};

class Optimizer {
public:
    // evaluate(x, withHessian): value and gradient, and the Hessian when asked (or always, when cheap).
    using Evaluate = std::function<ObjectiveValue(const Eigen::VectorXd &, bool)>;
    using Progress = std::function<void(const IterationReport &)>;

    // Throws EngineError when an option is out of its range.
    Optimizer(Evaluate evaluate, FeasibleRegion region, OptimizerOptions options, ExactHessian exactHessian = nullptr);
    // From the point of the region nearest to `start`; throws EngineError when the region is empty.
    OptimizerResult minimise(const Eigen::VectorXd &start, const Progress &progress) const;

private:
    class Run;

    Evaluate evaluate_;
    ExactHessian exactHessian_;
    FeasibleRegion region_;
    OptimizerOptions options_;
};

} // namespace engine
