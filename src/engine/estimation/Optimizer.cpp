#include "Optimizer.h"

#include "BfgsUpdate.h"
#include "TrustRegionSubproblem.h"
#include "engine/base/EngineError.h"

#include <algorithm>
#include <cmath>

namespace engine {

// One run, for min f(x) over the region R of the bounds and the linear constraints:
//
// At x_k with gradient g_k and model Hessian B_k (exact, or BFGS-updated), the working set W_k
// holds the equalities and the active bounds and inequalities that -g_k pushes against; Z_k is
// an orthonormal basis of the directions that keep W_k (the entries off their bounds, within the
// null space of the constraints held). With the model m_k(d) = f_k + g_k'd + d'B_k d / 2:
//   d_k = Z_k y, y minimising m_k(Z_k y) over ||y|| <= Delta_k;
//   s_k = t d_k, t the largest in [0, 1] with x_k + t d_k in R; a constraint that stops the step
//   at t = 0 (active, but released) joins W_k and d_k is computed again;
//   rho_k = (f(x_k) - f(x_k + s_k)) / (m_k(0) - m_k(s_k)).
// A successful step (rho_k > eta) moves to x_k + s_k; Delta doubles when rho_k > 3/4 and s_k reached
// the region's edge, and falls to ||s_k|| / 4 when rho_k < 1/4. An unsuccessful step, or an invalid
// one (f or g not finite at x_k + s_k), stays and sets Delta to ||s_k|| / 4. A useless step, one
// that promises no decrease (the constraints cut it to nothing), stays and sets Delta to Delta / 4;
// after a few in a row the Cauchy step along -Z_k Z_k' g_k replaces the model's minimiser. On the
// quasi-Newton path, a few accepted steps in a row that hardly lower f renew the model with the exact
// Hessian.
// The run ends only on convergence, max_i |pg_i| max(1, |x_i|) / max(|f_k|, |f_0|) < tolerance with
// pg = Z_k Z_k' g_k, on the iteration limit, or when Delta falls below the rounding of x.
namespace {

constexpr double acceptedRatio = 1e-4;    // eta
constexpr double goodRatio = 0.75;
constexpr double poorRatio = 0.25;
constexpr double shrinkFactor = 0.25;
constexpr double growFactor = 2.0;
constexpr double largestRadius = 1e10;
constexpr double roundOffRadius = 1e-14;  // relative to max(1, ||x||)
constexpr double decreaseRounding = 1e-13; // relative rounding of f: reductions below it are noise
constexpr double stalledDecrease = 1e-6;   // relative to max(1, |f|): an accepted step that hardly helps

bool allFinite(const Eigen::MatrixXd &m)
{
    return m.allFinite();
}

bool isFinite(const ObjectiveValue &at)
{
    return std::isfinite(at.value) && allFinite(at.gradient) && allFinite(at.hessian);
}

const char *diagnosticOf(OptimizerStop stop)
{
    switch (stop) {
    case OptimizerStop::Converged:
        return "Convergence reached...";
    case OptimizerStop::IterationLimit:
        return "Maximum number of iterations reached";
    case OptimizerStop::RadiusBelowRoundOff:
        return "Trust region radius too small";
    case OptimizerStop::NoFiniteStep:
        return "Every trial point near the last one gives a value that is not a number";
    case OptimizerStop::NonFiniteStart:
        return "The function or its derivatives are not finite at the start";
    }
    return "";
}

struct Step {
    Eigen::VectorXd point, s;
    double predicted = 0.0;
    bool useful() const { return predicted > 0.0 && s.lpNorm<Eigen::Infinity>() > 0.0; }
};

} // namespace

class Optimizer::Run {
public:
    Run(const Optimizer &optimizer, const Progress &progress)
        : o_(optimizer), progress_(progress), exact_(!optimizer.options_.quasiNewton)
    {
    }

    OptimizerResult minimise(const Eigen::VectorXd &start)
    {
        if (!startAt(start))
            return finish(OptimizerStop::NonFiniteStart);
        while (true) {
            takeExactHessianNearTheEnd();
            if (relativeGradient() < o_.options_.tolerance)
                return finish(OptimizerStop::Converged);
            if (r_.iterations >= o_.options_.maxIterations)
                return finish(OptimizerStop::IterationLimit);
            if (radius_ < roundOffRadius * std::max(1.0, r_.x.norm()) && !restartWithExactHessian())
                return finish(lastFailureInvalid_ ? OptimizerStop::NoFiniteStep : OptimizerStop::RadiusBelowRoundOff);

            const Step step = proposeStep();
            if (!step.useful()) {
                handleUselessStep();
                continue;
            }
            ObjectiveValue candidate = o_.evaluate_(step.point, matrixAtEachPoint());
            if (!isFinite(candidate)) {
                handleInvalidStep(step, std::move(candidate));
                continue;
            }
            const double ratio = reductionRatio(step, candidate);
            if (ratio > acceptedRatio)
                handleSuccessfulStep(step, std::move(candidate), ratio);
            else
                handleUnsuccessfulStep(step);
        }
    }

private:
    bool startAt(const Eigen::VectorXd &start)
    {
        const auto feasible = o_.region_.nearestPoint(start);
        if (!feasible)
            throw EngineError("The bounds and linear constraints leave no value the parameters can take");
        r_.x = *feasible;
        r_.at = o_.evaluate_(r_.x, true);
        r_.startValue = r_.at.value;
        radius_ = o_.options_.initialRadius;
        if (!isFinite(r_.at))
            return false;
        report();
        return true;
    }

    bool matrixAtEachPoint() const { return o_.options_.quasiNewton && o_.options_.matrixAtEachPoint && !exact_; }

    void report() const { progress_({r_.iterations, r_.at.value, r_.at.gradient.norm(), radius_}); }

    double relativeGradient() const
    {
        const Eigen::VectorXd pg = o_.region_.projectedGradient(r_.x, r_.at.gradient);
        const double scale = std::max({std::fabs(r_.at.value), std::fabs(r_.startValue), 1e-300});
        double largest = 0.0;
        for (Eigen::Index i = 0; i < r_.x.size(); ++i)
            largest = std::max(largest, std::fabs(pg[i]) * std::max(1.0, std::fabs(r_.x[i])));
        return largest / scale;
    }

    void takeExactHessianNearTheEnd()
    {
        if (!exact_ && o_.exactHessian_ && relativeGradient() < o_.options_.exactHessianBelow)
            takeExactHessian();
    }

    void takeExactHessian()
    {
        exact_ = true;
        Eigen::MatrixXd hessian = o_.exactHessian_(r_.x, r_.at);
        if (allFinite(hessian))
            r_.at.hessian = std::move(hessian);
    }

    // A quasi-Newton model can be too poor for any step to succeed; the exact Hessian gets its chance
    // before the run gives up.
    bool restartWithExactHessian()
    {
        if (exact_ || !o_.exactHessian_)
            return false;
        takeExactHessian();
        radius_ = o_.options_.initialRadius;
        return true;
    }

    Step proposeStep() const
    {
        const FeasibleRegion &region = o_.region_;
        const Eigen::VectorXd &x = r_.x;
        const bool cauchy = uselessInARow_ >= o_.options_.uselessStepsBeforeCauchy;
        StepSubspace subspace = region.subspaceAt(x, r_.at.gradient);
        Step step;
        // Each pass holds one more constraint, so there are at most as many as constraints and entries.
        for (size_t pass = 0; pass <= region.constraints().size() + size_t(x.size()); ++pass) {
            const Eigen::MatrixXd h = subspace.reduce(r_.at.hessian);
            const Eigen::VectorXd g = subspace.reduce(r_.at.gradient);
            const Eigen::VectorXd y = cauchy ? cauchyStep(h, g, radius_) : trustRegionStep(h, g, radius_);
            const Eigen::VectorXd d = subspace.expand(y, x.size());
            const FeasibleRegion::Fraction fraction = region.feasibleFraction(x, d);
            if (fraction.t > 0.0 || !fraction.blocking) {
                step.point = region.moveTo(x, d, fraction);
                step.s = step.point - x;
                step.predicted = predictedDecrease(r_.at.hessian, r_.at.gradient, step.s);
                return step;
            }
            subspace = region.withAlsoHeld(x, std::move(subspace), *fraction.blocking);
        }
        return step;
    }

    double reductionRatio(const Step &step, const ObjectiveValue &candidate) const
    {
        // Below the rounding of f the reduction measured is noise: a step the model trusts is taken.
        const double noise = decreaseRounding * std::max(1.0, std::fabs(r_.at.value));
        const double actual = r_.at.value - candidate.value;
        return step.predicted < noise && actual > -noise ? 1.0 : actual / step.predicted;
    }

    void handleSuccessfulStep(const Step &step, ObjectiveValue candidate, double ratio)
    {
        const bool stalled = r_.at.value - candidate.value < stalledDecrease * std::max(1.0, std::fabs(r_.at.value));
        stalledInARow_ = stalled ? stalledInARow_ + 1 : 0;
        if (o_.options_.quasiNewton) {
            // The secant updates go on refining the model, also once an exact Hessian has replaced
            // it; before, a candidate asked for its own matrix came with it.
            if (!matrixAtEachPoint())
                candidate.hessian = bfgsUpdate(std::move(r_.at.hessian), step.s, candidate.gradient - r_.at.gradient);
        } else if (!candidate.hessian.size()) {
            candidate = o_.evaluate_(step.point, true);
            if (!isFinite(candidate)) {
                handleInvalidStep(step, std::move(candidate));
                return;
            }
        }
        ++r_.iterations;
        r_.x = step.point;
        r_.at = std::move(candidate);
        const double length = step.s.norm();
        if (ratio > goodRatio && length > 0.99 * radius_)
            radius_ = std::min(largestRadius, growFactor * radius_);
        else if (ratio < poorRatio)
            radius_ = shrinkFactor * length;
        uselessInARow_ = 0;
        lastFailureInvalid_ = false;
        renewStalledModel();
        report();
    }

    void renewStalledModel()
    {
        if (!o_.options_.quasiNewton || !o_.exactHessian_
            || stalledInARow_ < o_.options_.stalledStepsBeforeExactHessian)
            return;
        stalledInARow_ = 0;
        ++r_.renewedHessians;
        takeExactHessian();
    }

    void handleUnsuccessfulStep(const Step &step)
    {
        radius_ = shrinkFactor * step.s.norm();
        uselessInARow_ = 0;
        lastFailureInvalid_ = false;
    }

    void handleInvalidStep(const Step &step, ObjectiveValue candidate)
    {
        r_.lastInvalid = std::move(candidate);
        ++r_.invalidSteps;
        radius_ = shrinkFactor * step.s.norm();
        lastFailureInvalid_ = true;
    }

    void handleUselessStep()
    {
        ++r_.uselessSteps;
        ++uselessInARow_;
        radius_ *= shrinkFactor;
        lastFailureInvalid_ = false;
    }

    OptimizerResult finish(OptimizerStop stop)
    {
        r_.stop = stop;
        r_.diagnostic = diagnosticOf(stop);
        return std::move(r_);
    }

    const Optimizer &o_;
    const Progress &progress_;
    OptimizerResult r_;
    double radius_ = 0.0;
    bool exact_;
    int uselessInARow_ = 0;
    int stalledInARow_ = 0;
    bool lastFailureInvalid_ = false;
};

Optimizer::Optimizer(Evaluate evaluate, FeasibleRegion region, OptimizerOptions options, ExactHessian exactHessian)
    : evaluate_(std::move(evaluate)), exactHessian_(std::move(exactHessian)), region_(std::move(region)),
      options_(options)
{
    options_.check();
}

OptimizerResult Optimizer::minimise(const Eigen::VectorXd &start, const Progress &progress) const
{
    return Run(*this, progress).minimise(start);
}

} // namespace engine
