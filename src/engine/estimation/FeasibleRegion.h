#pragma once
// The values an estimate may take: a bound on each entry and linear constraints a'x = b or a'x <= b.
// The optimiser moves only inside it: each step lies in the null space of the constraints that hold
// with equality (the working set) and is cut short where it would leave the region.

#include <Eigen/Dense>

#include <optional>
#include <vector>

namespace engine {

struct LinearConstraint {
    Eigen::VectorXd coefficients; // a, one per entry of x
    double bound = 0.0;           // b
    bool equality = false;        // a'x = b; otherwise a'x <= b
};

// Where a step may go from a point: the entries not held at a bound, and within them an orthonormal
// basis of the directions that keep every constraint of the working set as it is.
struct StepSubspace {
    std::vector<Eigen::Index> free; // entries not held at a bound
    bool restricted = false;        // some constraint is held; otherwise every free direction is allowed
    Eigen::MatrixXd basis;          // free.size() x dimension, when restricted
    std::vector<size_t> heldConstraints;

    Eigen::Index dimension() const { return restricted ? basis.cols() : Eigen::Index(free.size()); }
    Eigen::VectorXd reduce(const Eigen::VectorXd &v) const;         // full vector -> subspace coordinates
    Eigen::MatrixXd reduce(const Eigen::MatrixXd &m) const;         // Z'MZ
    Eigen::VectorXd expand(const Eigen::VectorXd &y, Eigen::Index size) const; // coordinates -> full vector
};

class FeasibleRegion {
public:
    FeasibleRegion(Eigen::VectorXd lower, Eigen::VectorXd upper, std::vector<LinearConstraint> constraints = {});

    const Eigen::VectorXd &lower() const { return lower_; }
    const Eigen::VectorXd &upper() const { return upper_; }
    const std::vector<LinearConstraint> &constraints() const { return constraints_; }

    // The point of the region nearest to x, or nothing when the region is empty.
    std::optional<Eigen::VectorXd> nearestPoint(const Eigen::VectorXd &x) const;

    bool constraintHolds(size_t c, const Eigen::VectorXd &x) const;
    bool constraintActive(size_t c, const Eigen::VectorXd &x) const; // holds with equality, to rounding

    // The working set at x for a descent along -g: every equality, and the active bounds and
    // inequalities that -g pushes against (those it pulls away from are released).
    StepSubspace subspaceAt(const Eigen::VectorXd &x, const Eigen::VectorXd &g) const;
    // The same subspace with one more active constraint held: index < constraints().size() a constraint,
    // otherwise the bound of entry index - constraints().size().
    StepSubspace withAlsoHeld(const Eigen::VectorXd &x, StepSubspace subspace, size_t blocking) const;

    // The largest t in [0, 1] with x + t d in the region, and what stops it (as in withAlsoHeld).
    struct Fraction {
        double t = 1.0;
        std::optional<size_t> blocking;
    };
    Fraction feasibleFraction(const Eigen::VectorXd &x, const Eigen::VectorXd &d) const;
    // x + t d with the blocking constraint, if any, met exactly where it is a bound.
    Eigen::VectorXd moveTo(const Eigen::VectorXd &x, const Eigen::VectorXd &d, const Fraction &fraction) const;

    // The gradient with what pushes against the working set taken out: zero at a constrained optimum.
    Eigen::VectorXd projectedGradient(const Eigen::VectorXd &x, const Eigen::VectorXd &g) const;

private:
    double scaleOf(size_t c, const Eigen::VectorXd &x) const;
    bool atLower(const Eigen::VectorXd &x, Eigen::Index i) const { return x[i] <= lower_[i]; }
    bool atUpper(const Eigen::VectorXd &x, Eigen::Index i) const { return x[i] >= upper_[i]; }
    StepSubspace subspaceHolding(const Eigen::VectorXd &x, const std::vector<bool> &heldBound,
                                 const std::vector<size_t> &heldConstraints) const;

    Eigen::VectorXd lower_, upper_;
    std::vector<LinearConstraint> constraints_;
};

} // namespace engine
