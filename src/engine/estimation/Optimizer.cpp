#include "Optimizer.h"

#include <Eigen/Eigenvalues>

#include <cmath>
#include <vector>

namespace engine {

namespace {

// Where the secant approximation hands over to the exact Hessian: close enough to the optimum
// that the Hessian hardly changes any more, far enough that the last steps are Newton's.
constexpr double exactHessianBelow = 1e-3;

} // namespace

Optimizer::Optimizer(Evaluate evaluate, Eigen::VectorXd lower, Eigen::VectorXd upper, OptimizerOptions options,
                     ExactHessian exactHessian)
    : evaluate_(std::move(evaluate)), exactHessian_(std::move(exactHessian)), lower_(std::move(lower)), upper_(std::move(upper)), options_(options)
{
}

Eigen::VectorXd Optimizer::projectedGradient(const Eigen::VectorXd &x, const Eigen::VectorXd &g) const
{
    Eigen::VectorXd pg = g;
    for (Eigen::Index i = 0; i < x.size(); ++i)
        if ((x[i] <= lower_[i] && g[i] > 0.0) || (x[i] >= upper_[i] && g[i] < 0.0))
            pg[i] = 0.0;
    return pg;
}

double Optimizer::relativeGradient(const Eigen::VectorXd &x, const ObjectiveValue &at, double startValue) const
{
    const Eigen::VectorXd pg = projectedGradient(x, at.gradient);
    const double scale = std::max({std::fabs(at.value), std::fabs(startValue), 1e-300});
    double largest = 0.0;
    for (Eigen::Index i = 0; i < x.size(); ++i)
        largest = std::max(largest, std::fabs(pg[i]) * std::max(1.0, std::fabs(x[i])));
    return largest / scale;
}

// Minimises g'd + d'Hd/2 over ||d|| <= radius for the variables not held at a bound:
// d(lambda) = -(H + lambda I)^-1 g, with the smallest lambda >= 0 that makes H + lambda I
// positive definite and the step fit the region (found by bisection on the eigenvalues).
Eigen::VectorXd Optimizer::trustRegionStep(const Eigen::VectorXd &x, const ObjectiveValue &at, double radius) const
{
    const Eigen::VectorXd pg = projectedGradient(x, at.gradient);
    std::vector<Eigen::Index> free;
    for (Eigen::Index i = 0; i < x.size(); ++i)
        if (pg[i] != 0.0 || (x[i] > lower_[i] && x[i] < upper_[i]))
            free.push_back(i);
    Eigen::VectorXd step = Eigen::VectorXd::Zero(x.size());
    if (free.empty())
        return step;

    const Eigen::Index n = Eigen::Index(free.size());
    Eigen::MatrixXd h(n, n);
    Eigen::VectorXd g(n);
    for (Eigen::Index a = 0; a < n; ++a) {
        g[a] = at.gradient[free[size_t(a)]];
        for (Eigen::Index b = 0; b < n; ++b)
            h(a, b) = at.hessian(free[size_t(a)], free[size_t(b)]);
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(h);
    const Eigen::VectorXd values = eigen.eigenvalues();
    const Eigen::VectorXd coefficients = eigen.eigenvectors().transpose() * g;
    auto stepFor = [&](double lambda) {
        Eigen::VectorXd scaled(n);
        for (Eigen::Index i = 0; i < n; ++i)
            scaled[i] = -coefficients[i] / (values[i] + lambda);
        return Eigen::VectorXd(eigen.eigenvectors() * scaled);
    };

    const double smallest = values.minCoeff();
    const double floor = smallest > 0.0 ? 0.0 : -smallest + 1e-10 * std::max(1.0, values.cwiseAbs().maxCoeff());
    Eigen::VectorXd d = stepFor(floor);
    if (d.norm() > radius) {
        double low = floor, high = std::max(1.0, floor);
        while (stepFor(high).norm() > radius)
            high *= 2.0;
        for (int i = 0; i < 100 && high - low > 1e-14 * high; ++i) {
            const double middle = 0.5 * (low + high);
            (stepFor(middle).norm() > radius ? low : high) = middle;
        }
        d = stepFor(high);
    }
    for (Eigen::Index a = 0; a < n; ++a)
        step[free[size_t(a)]] = d[a];
    return step;
}

// B + y y' / (y's) - B s s' B / (s'B s), skipped when the curvature y's is not clearly positive,
// which keeps B positive definite.
Eigen::MatrixXd Optimizer::bfgsUpdate(Eigen::MatrixXd b, const Eigen::VectorXd &s, const Eigen::VectorXd &y)
{
    const double curvature = y.dot(s);
    const Eigen::VectorXd bs = b * s;
    const double sbs = s.dot(bs);
    if (curvature > 1e-10 * s.norm() * y.norm() && sbs > 0.0)
        b += y * y.transpose() / curvature - bs * bs.transpose() / sbs;
    return b;
}

OptimizerResult Optimizer::minimise(const Eigen::VectorXd &start, const Progress &progress) const
{
    OptimizerResult result;
    result.x = start.cwiseMax(lower_).cwiseMin(upper_);
    result.at = evaluate_(result.x, true);
    const double startValue = result.startValue = result.at.value;
    double radius = 1.0;
    progress({0, result.at.value, result.at.gradient.norm(), radius});

    bool exact = !options_.quasiNewton;
    while (true) {
        const double relative = relativeGradient(result.x, result.at, startValue);
        if (!exact && exactHessian_ && relative < exactHessianBelow) {
            result.at.hessian = exactHessian_(result.x, result.at);
            exact = true;
        }
        if (relative < options_.tolerance) {
            result.converged = true;
            result.diagnostic = "Convergence reached...";
            return result;
        }
        if (result.iterations >= options_.maxIterations) {
            result.diagnostic = "Maximum number of iterations reached";
            return result;
        }
        const Eigen::VectorXd x = result.x;
        const Eigen::VectorXd trial = (x + trustRegionStep(x, result.at, radius)).cwiseMax(lower_).cwiseMin(upper_);
        const Eigen::VectorXd step = trial - x;
        const double predicted = -(result.at.gradient.dot(step) + 0.5 * step.dot(result.at.hessian * step));
        if (!(predicted > 0.0) || step.norm() == 0.0) {
            // No model decrease left to find: the point is as good as this precision allows.
            result.converged = relativeGradient(x, result.at, startValue) < std::sqrt(options_.tolerance);
            result.diagnostic = result.converged ? "Convergence reached..." : "Cannot improve the objective any further";
            return result;
        }
        const ObjectiveValue candidate = evaluate_(trial, false);
        // Below the rounding of f, the reduction measured is noise: a step the model trusts is taken.
        const double noise = 1e-13 * std::max(1.0, std::fabs(result.at.value));
        const double actual = result.at.value - candidate.value;
        const double ratio = predicted < noise && actual > -noise ? 1.0 : actual / predicted;
        if (std::isfinite(candidate.value) && ratio > 1e-4) {
            ++result.iterations;
            Eigen::MatrixXd model = std::move(result.at.hessian);
            const Eigen::VectorXd previousGradient = result.at.gradient;
            result.x = trial;
            if (options_.quasiNewton) {
                // The secant updates go on refining it, also once an exact Hessian has replaced it.
                result.at = candidate;
                result.at.hessian = bfgsUpdate(std::move(model), step, candidate.gradient - previousGradient);
            } else {
                // An objective whose Hessian is cheap gives it with every value.
                result.at = candidate.hessian.size() ? candidate : evaluate_(trial, true);
            }
            if (ratio > 0.75 && step.norm() > 0.99 * radius)
                radius *= 2.0;
            else if (ratio < 0.25)
                radius = 0.25 * step.norm();
            progress({result.iterations, result.at.value, result.at.gradient.norm(), radius});
        } else {
            radius = 0.25 * step.norm();
            if (radius < 1e-14 * std::max(1.0, x.norm())) {
                result.diagnostic = "Trust region radius too small";
                return result;
            }
        }
    }
}

} // namespace engine
