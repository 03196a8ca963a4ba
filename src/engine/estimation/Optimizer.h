#pragma once
// Minimises a smooth function over a box: a trust-region Newton method whose steps are projected
// onto the bounds, with variables held at a bound while the gradient pushes them outward.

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

struct OptimizerOptions {
    int maxIterations = 1000;
    // Stops when max_i |pg_i| max(1, |x_i|) / max(|f|, |f_start|) is below it, pg the gradient
    // with the components that push against an active bound left out.
    double tolerance = 1e-8;
    // Without an exact Hessian: the first evaluation's Hessian is only a start, refined by BFGS
    // updates from the gradients of accepted steps.
    bool quasiNewton = false;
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

struct OptimizerResult {
    Eigen::VectorXd x;
    ObjectiveValue at;
    double startValue = 0.0;
    int iterations = 0;
    bool converged = false;
    std::string diagnostic;
};

class Optimizer {
public:
    // evaluate(x, withHessian): value and gradient, and the Hessian when asked (or always, when cheap).
    using Evaluate = std::function<ObjectiveValue(const Eigen::VectorXd &, bool)>;
    using Progress = std::function<void(const IterationReport &)>;

    Optimizer(Evaluate evaluate, Eigen::VectorXd lower, Eigen::VectorXd upper, OptimizerOptions options,
              ExactHessian exactHessian = nullptr);
    OptimizerResult minimise(const Eigen::VectorXd &start, const Progress &progress) const;

private:
    double relativeGradient(const Eigen::VectorXd &x, const ObjectiveValue &at, double startValue) const;
    Eigen::VectorXd projectedGradient(const Eigen::VectorXd &x, const Eigen::VectorXd &g) const;
    static Eigen::MatrixXd bfgsUpdate(Eigen::MatrixXd b, const Eigen::VectorXd &s, const Eigen::VectorXd &y);
    Eigen::VectorXd trustRegionStep(const Eigen::VectorXd &x, const ObjectiveValue &at, double radius) const;

    Evaluate evaluate_;
    ExactHessian exactHessian_;
    Eigen::VectorXd lower_, upper_;
    OptimizerOptions options_;
};

} // namespace engine
