#include "BorderedMatrix.h"

#include <Eigen/Cholesky>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// M is symmetric, so its singular values are the magnitudes of its eigenvalues, and the smallest
// is the least t with an eigenvalue in (-t, t). Ordering M - tI as (slacks and multipliers, x),
// the first block splits into a 2x2 block [-t -s; -s -t] per bound with slack s and a 1x1 block
// [-t] per bound that binds; by Sylvester's law of inertia (Haynsworth), the eigenvalues of
// M - tI above zero are those of these blocks (one per slack s > t) and those of the Schur
// complement S(t) = H - tI + sum over the bounds and constraints of g g' t / (t^2 - s^2), or
// g g' / t where it binds, g the gradient of its row (a unit vector for a bound, so a diagonal
// entry; a' for a constraint, a rank-one term): a matrix of the size of H; likewise those below
// zero of M + tI. Bisection on t then finds the figure to any precision.
class BorderedInertia {
public:
    BorderedInertia(const Eigen::MatrixXd &hessian, const Eigen::VectorXd &x, const Eigen::VectorXd &lower,
                    const Eigen::VectorXd &upper, const Eigen::MatrixXd &constraints,
                    const Eigen::VectorXd &constraintSlack)
        : hessian_(hessian), constraints_(constraints)
    {
        const Eigen::Index k = x.size();
        size_ = 3 * k; // x and a multiplier per bound, each entry having two bounds
        for (Eigen::Index i = 0; i < k; ++i) {
            for (double distance : {x[i] - lower[i], upper[i] - x[i]}) {
                const double slack = 2.0 * std::sqrt(std::max(0.0, distance));
                bounds_.push_back({i, slack});
                size_ += slack > 0.0;
            }
        }
        for (Eigen::Index c = 0; c < constraints.rows(); ++c) {
            const double slack = 2.0 * std::sqrt(std::max(0.0, constraintSlack[c]));
            constraintSlacks_.push_back(slack);
            size_ += 1 + (slack > 0.0); // its multiplier, and its slack where it does not bind
        }
    }

    Eigen::Index size() const { return size_; }

    // A bound on every eigenvalue's magnitude: the largest absolute row sum.
    double spectralBound() const
    {
        double largest = 0.0;
        if (hessian_.rows()) {
            Eigen::VectorXd rows = hessian_.cwiseAbs().rowwise().sum().array() + 2.0;
            if (constraints_.rows())
                rows += constraints_.cwiseAbs().colwise().sum().transpose();
            largest = rows.maxCoeff();
        }
        for (const Bound &bound : bounds_)
            largest = std::max(largest, 1.0 + bound.slack);
        for (Eigen::Index c = 0; c < constraints_.rows(); ++c)
            largest = std::max(largest, constraints_.row(c).cwiseAbs().sum() + constraintSlacks_[size_t(c)]);
        return largest;
    }

    Eigen::Index eigenvaluesWithin(double t) const
    {
        Eigen::Index slacksAbove = 0;
        for (const Bound &bound : bounds_)
            slacksAbove += bound.slack > t;
        for (double slack : constraintSlacks_)
            slacksAbove += slack > t;
        const Eigen::Index positive = (complementPivots(t).array() > 0.0).count(),
                           negative = (complementPivots(-t).array() < 0.0).count();
        return size_ - (slacksAbove + positive) - (slacksAbove + negative);
    }

private:
    struct Bound {
        Eigen::Index entry;
        double slack; // 2 sqrt(distance to the bound); zero where it binds
    };

    // The pivots of a symmetric LDL' factorisation have the signs of the eigenvalues (Sylvester),
    // at a third of the cost of the eigenvalues themselves.
    Eigen::VectorXd complementPivots(double t) const
    {
        Eigen::MatrixXd s = hessian_;
        s.diagonal().array() -= t;
        for (const Bound &bound : bounds_)
            s(bound.entry, bound.entry) += bound.slack > 0.0 ? t / (t * t - bound.slack * bound.slack) : 1.0 / t;
        for (Eigen::Index c = 0; c < constraints_.rows(); ++c) {
            const double slack = constraintSlacks_[size_t(c)];
            const double weight = slack > 0.0 ? t / (t * t - slack * slack) : 1.0 / t;
            s.selfadjointView<Eigen::Lower>().rankUpdate(constraints_.row(c).transpose(), weight);
        }
        return Eigen::LDLT<Eigen::MatrixXd>(s).vectorD();
    }

    const Eigen::MatrixXd &hessian_;
    const Eigen::MatrixXd &constraints_;
    std::vector<Bound> bounds_;
    std::vector<double> constraintSlacks_; // 2 sqrt(b - a'x); zero where it binds
    Eigen::Index size_ = 0;
};

} // namespace

double smallestBorderedSingularValue(const Eigen::MatrixXd &hessian, const Eigen::VectorXd &x,
                                     const Eigen::VectorXd &lower, const Eigen::VectorXd &upper,
                                     const Eigen::MatrixXd &constraints, const Eigen::VectorXd &constraintSlack)
{
    const BorderedInertia inertia(hessian, x, lower, upper, constraints, constraintSlack);
    if (inertia.size() == 0)
        return 0.0;
    // Down in steps of 16 to the figure's order of magnitude, then halving to a relative 1e-9, past the
    // six digits the report prints.
    double high = 2.0 * inertia.spectralBound() + 1.0, low = 0.0;
    while (low == 0.0) {
        const double t = high / 16.0;
        if (t < 1e-300)
            return 0.0;
        if (inertia.eigenvaluesWithin(t) >= 1)
            high = t;
        else
            low = t;
    }
    while (high - low > 1e-9 * high) {
        const double middle = 0.5 * (low + high);
        (inertia.eigenvaluesWithin(middle) >= 1 ? high : low) = middle;
    }
    return 0.5 * (low + high);
}

} // namespace engine
