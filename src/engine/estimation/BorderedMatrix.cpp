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
// complement S(t) = H - tI + diag_i(sum over the bounds of i of t / (t^2 - s^2), or 1 / t where
// it binds), a matrix of the size of H; likewise those below zero of M + tI. Bisection on t then
// finds the figure to any precision.
class BorderedInertia {
public:
    BorderedInertia(const Eigen::MatrixXd &hessian, const Eigen::VectorXd &x, const Eigen::VectorXd &lower,
                    const Eigen::VectorXd &upper)
        : hessian_(hessian)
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
    }

    Eigen::Index size() const { return size_; }

    // A bound on every eigenvalue's magnitude: the largest absolute row sum.
    double spectralBound() const
    {
        double largest = hessian_.rows() ? (hessian_.cwiseAbs().rowwise().sum().maxCoeff() + 2.0) : 0.0;
        for (const Bound &bound : bounds_)
            largest = std::max(largest, 1.0 + bound.slack);
        return largest;
    }

    Eigen::Index eigenvaluesWithin(double t) const
    {
        Eigen::Index slacksAbove = 0;
        for (const Bound &bound : bounds_)
            slacksAbove += bound.slack > t;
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
        return Eigen::LDLT<Eigen::MatrixXd>(s).vectorD();
    }

    const Eigen::MatrixXd &hessian_;
    std::vector<Bound> bounds_;
    Eigen::Index size_ = 0;
};

} // namespace

double smallestBorderedSingularValue(const Eigen::MatrixXd &hessian, const Eigen::VectorXd &x,
                                     const Eigen::VectorXd &lower, const Eigen::VectorXd &upper)
{
    const BorderedInertia inertia(hessian, x, lower, upper);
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
