#include "FeasibleRegion.h"

#include <Eigen/QR>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// How far a constraint may be off and still count as met: the rounding of a'x, with room for
// the drift of many steps.
constexpr double constraintRounding = 1e-10;
constexpr int nearestPointSweeps = 100000;

} // namespace

Eigen::VectorXd StepSubspace::reduce(const Eigen::VectorXd &v) const
{
    Eigen::VectorXd onFree(Eigen::Index(free.size()));
    for (size_t a = 0; a < free.size(); ++a)
        onFree[Eigen::Index(a)] = v[free[a]];
    return restricted ? Eigen::VectorXd(basis.transpose() * onFree) : onFree;
}

Eigen::MatrixXd StepSubspace::reduce(const Eigen::MatrixXd &m) const
{
    const Eigen::Index n = Eigen::Index(free.size());
    Eigen::MatrixXd onFree(n, n);
    for (Eigen::Index a = 0; a < n; ++a)
        for (Eigen::Index b = 0; b < n; ++b)
            onFree(a, b) = m(free[size_t(a)], free[size_t(b)]);
    return restricted ? Eigen::MatrixXd(basis.transpose() * onFree * basis) : onFree;
}

Eigen::VectorXd StepSubspace::expand(const Eigen::VectorXd &y, Eigen::Index size) const
{
    const Eigen::VectorXd onFree = restricted ? Eigen::VectorXd(basis * y) : y;
    Eigen::VectorXd full = Eigen::VectorXd::Zero(size);
    for (size_t a = 0; a < free.size(); ++a)
        full[free[a]] = onFree[Eigen::Index(a)];
    return full;
}

FeasibleRegion::FeasibleRegion(Eigen::VectorXd lower, Eigen::VectorXd upper, std::vector<LinearConstraint> constraints)
    : lower_(std::move(lower)), upper_(std::move(upper)), constraints_(std::move(constraints))
{
}

double FeasibleRegion::scaleOf(size_t c, const Eigen::VectorXd &x) const
{
    const LinearConstraint &constraint = constraints_[c];
    return std::max({1.0, std::fabs(constraint.bound), constraint.coefficients.cwiseProduct(x).cwiseAbs().sum()});
}

bool FeasibleRegion::constraintHolds(size_t c, const Eigen::VectorXd &x) const
{
    const LinearConstraint &constraint = constraints_[c];
    const double excess = constraint.coefficients.dot(x) - constraint.bound;
    const double rounding = constraintRounding * scaleOf(c, x);
    return constraint.equality ? std::fabs(excess) <= rounding : excess <= rounding;
}

bool FeasibleRegion::constraintActive(size_t c, const Eigen::VectorXd &x) const
{
    const LinearConstraint &constraint = constraints_[c];
    return std::fabs(constraint.coefficients.dot(x) - constraint.bound) <= constraintRounding * scaleOf(c, x);
}

// Dykstra's alternating projections onto the box and each constraint's hyperplane or half-space
// converge to the projection onto their intersection; the equalities are then met exactly by a
// least-norm correction on the entries off their bounds.
std::optional<Eigen::VectorXd> FeasibleRegion::nearestPoint(const Eigen::VectorXd &x) const
{
    Eigen::VectorXd point = x.cwiseMax(lower_).cwiseMin(upper_);
    auto feasible = [&](const Eigen::VectorXd &p) {
        for (size_t c = 0; c < constraints_.size(); ++c)
            if (!constraintHolds(c, p))
                return false;
        return true;
    };
    if (feasible(point))
        return point;

    const size_t sets = constraints_.size() + 1;
    std::vector<Eigen::VectorXd> corrections(sets, Eigen::VectorXd::Zero(x.size()));
    for (int sweep = 0; sweep < nearestPointSweeps; ++sweep) {
        const Eigen::VectorXd before = point;
        for (size_t s = 0; s < sets; ++s) {
            const Eigen::VectorXd shifted = point + corrections[s];
            Eigen::VectorXd projected;
            if (s == constraints_.size()) {
                projected = shifted.cwiseMax(lower_).cwiseMin(upper_);
            } else {
                const LinearConstraint &constraint = constraints_[s];
                const double excess = constraint.coefficients.dot(shifted) - constraint.bound;
                const double norm2 = constraint.coefficients.squaredNorm();
                projected = (constraint.equality || excess > 0.0) && norm2 > 0.0
                    ? Eigen::VectorXd(shifted - excess / norm2 * constraint.coefficients)
                    : shifted;
            }
            corrections[s] = shifted - projected;
            point = projected;
        }
        if ((point - before).lpNorm<Eigen::Infinity>() <= 1e-15 * std::max(1.0, point.lpNorm<Eigen::Infinity>()))
            break;
    }

    std::vector<size_t> equalities;
    for (size_t c = 0; c < constraints_.size(); ++c)
        if (constraints_[c].equality)
            equalities.push_back(c);
    if (!equalities.empty()) {
        std::vector<bool> held(size_t(x.size()));
        for (Eigen::Index i = 0; i < x.size(); ++i)
            held[size_t(i)] = point[i] <= lower_[i] || point[i] >= upper_[i];
        Eigen::MatrixXd a(Eigen::Index(equalities.size()), x.size());
        Eigen::VectorXd residual(Eigen::Index(equalities.size()));
        for (size_t e = 0; e < equalities.size(); ++e) {
            a.row(Eigen::Index(e)) = constraints_[equalities[e]].coefficients.transpose();
            residual[Eigen::Index(e)] = constraints_[equalities[e]].coefficients.dot(point) - constraints_[equalities[e]].bound;
        }
        for (Eigen::Index i = 0; i < x.size(); ++i)
            if (held[size_t(i)])
                a.col(i).setZero();
        const Eigen::VectorXd correction = a.completeOrthogonalDecomposition().solve(residual);
        point = (point - correction).cwiseMax(lower_).cwiseMin(upper_);
    }
    if (!feasible(point))
        return std::nullopt;
    return point;
}

StepSubspace FeasibleRegion::subspaceHolding(const Eigen::VectorXd &x, const std::vector<bool> &heldBound,
                                             const std::vector<size_t> &heldConstraints) const
{
    StepSubspace subspace;
    for (Eigen::Index i = 0; i < x.size(); ++i)
        if (!heldBound[size_t(i)])
            subspace.free.push_back(i);
    subspace.heldConstraints = heldConstraints;
    if (heldConstraints.empty())
        return subspace;

    const Eigen::Index n = Eigen::Index(subspace.free.size());
    Eigen::MatrixXd transposed(n, Eigen::Index(heldConstraints.size()));
    for (size_t c = 0; c < heldConstraints.size(); ++c)
        for (Eigen::Index a = 0; a < n; ++a)
            transposed(a, Eigen::Index(c)) = constraints_[heldConstraints[c]].coefficients[subspace.free[size_t(a)]];
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(transposed);
    qr.setThreshold(1e-12);
    const Eigen::Index rank = qr.rank();
    const Eigen::MatrixXd q = qr.householderQ() * Eigen::MatrixXd::Identity(n, n);
    subspace.restricted = true;
    subspace.basis = q.rightCols(n - rank);
    return subspace;
}

// Lagrange multipliers of the active set from g + sum_c lambda_c a_c = 0 (least squares), each
// inequality written a'x <= b and each bound as one; an inequality whose multiplier is negative is
// one that -g pulls away from, and is released, one at a time, the most negative first. Bounds
// alone need no solve: their multipliers are the gradient's entries.
StepSubspace FeasibleRegion::subspaceAt(const Eigen::VectorXd &x, const Eigen::VectorXd &g) const
{
    const Eigen::Index n = x.size();
    std::vector<bool> heldBound(static_cast<size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i)
        heldBound[size_t(i)] = atLower(x, i) || atUpper(x, i);
    std::vector<size_t> held, heldInequalities;
    for (size_t c = 0; c < constraints_.size(); ++c)
        if (constraints_[c].equality || constraintActive(c, x))
            held.push_back(c);
    if (held.empty()) {
        for (Eigen::Index i = 0; i < n; ++i)
            if (heldBound[size_t(i)] && (atLower(x, i) ? g[i] <= 0.0 : g[i] >= 0.0))
                heldBound[size_t(i)] = false;
        return subspaceHolding(x, heldBound, held);
    }

    while (true) {
        std::vector<std::pair<int, size_t>> rows; // (0 bound, 1 constraint; index)
        for (Eigen::Index i = 0; i < n; ++i)
            if (heldBound[size_t(i)])
                rows.push_back({0, size_t(i)});
        for (size_t c : held)
            rows.push_back({1, c});
        if (rows.empty())
            return subspaceHolding(x, heldBound, held);
        Eigen::MatrixXd normals(n, Eigen::Index(rows.size()));
        normals.setZero();
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].first == 0)
                normals(Eigen::Index(rows[r].second), Eigen::Index(r)) = atLower(x, Eigen::Index(rows[r].second)) ? -1.0 : 1.0;
            else
                normals.col(Eigen::Index(r)) = constraints_[rows[r].second].coefficients;
        }
        const Eigen::VectorXd lambda = normals.completeOrthogonalDecomposition().solve(-g);
        const double scale = 1e-12 * std::max(1.0, g.lpNorm<Eigen::Infinity>());
        std::optional<size_t> release;
        for (size_t r = 0; r < rows.size(); ++r) {
            const bool inequality = rows[r].first == 0 || !constraints_[rows[r].second].equality;
            if (inequality && lambda[Eigen::Index(r)] < -scale
                && (!release || lambda[Eigen::Index(r)] < lambda[Eigen::Index(*release)]))
                release = r;
        }
        if (!release)
            return subspaceHolding(x, heldBound, held);
        if (rows[*release].first == 0)
            heldBound[rows[*release].second] = false;
        else
            held.erase(std::find(held.begin(), held.end(), rows[*release].second));
    }
}

StepSubspace FeasibleRegion::withAlsoHeld(const Eigen::VectorXd &x, StepSubspace subspace, size_t blocking) const
{
    std::vector<bool> heldBound(size_t(x.size()), true);
    for (Eigen::Index i : subspace.free)
        heldBound[size_t(i)] = false;
    if (blocking < constraints_.size())
        subspace.heldConstraints.push_back(blocking);
    else
        heldBound[blocking - constraints_.size()] = true;
    return subspaceHolding(x, heldBound, subspace.heldConstraints);
}

FeasibleRegion::Fraction FeasibleRegion::feasibleFraction(const Eigen::VectorXd &x, const Eigen::VectorXd &d) const
{
    Fraction fraction;
    auto limit = [&](double t, size_t what) {
        t = std::max(t, 0.0);
        if (t < fraction.t) {
            fraction.t = t;
            fraction.blocking = what;
        }
    };
    const double along = d.lpNorm<Eigen::Infinity>();
    for (size_t c = 0; c < constraints_.size(); ++c) {
        const LinearConstraint &constraint = constraints_[c];
        if (constraint.equality)
            continue; // steps lie in their null space
        const double rate = constraint.coefficients.dot(d);
        // What rounding makes of a direction along the constraint is no approach to it.
        if (rate > 1e-12 * constraint.coefficients.lpNorm<1>() * along)
            limit((constraint.bound - constraint.coefficients.dot(x)) / rate, c);
    }
    for (Eigen::Index i = 0; i < x.size(); ++i) {
        if (d[i] > 0.0 && std::isfinite(upper_[i]))
            limit((upper_[i] - x[i]) / d[i], constraints_.size() + size_t(i));
        else if (d[i] < 0.0 && std::isfinite(lower_[i]))
            limit((lower_[i] - x[i]) / d[i], constraints_.size() + size_t(i));
    }
    return fraction;
}

Eigen::VectorXd FeasibleRegion::moveTo(const Eigen::VectorXd &x, const Eigen::VectorXd &d, const Fraction &fraction) const
{
    Eigen::VectorXd next = (x + fraction.t * d).cwiseMax(lower_).cwiseMin(upper_);
    if (fraction.blocking && *fraction.blocking >= constraints_.size()) {
        const Eigen::Index i = Eigen::Index(*fraction.blocking - constraints_.size());
        next[i] = d[i] > 0.0 ? upper_[i] : lower_[i];
    }
    return next;
}

Eigen::VectorXd FeasibleRegion::projectedGradient(const Eigen::VectorXd &x, const Eigen::VectorXd &g) const
{
    const StepSubspace subspace = subspaceAt(x, g);
    return subspace.expand(subspace.reduce(g), x.size());
}

} // namespace engine
