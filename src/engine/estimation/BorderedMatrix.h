#pragma once
// The smallest singular value of the bordered (KKT) matrix that reports of this format print, found
// from the matrix's structure by hand: a dense decomposition of the whole matrix, of size
// parameters + 2 x bounds + slacks, takes minutes past a few hundred bounded parameters.

#include <Eigen/Dense>

namespace engine {

// The problem with bounds written as equalities x - l - s^2 = 0 and u - x - t^2 = 0, and each
// linear constraint a'x <= b as b - a'x - r^2 = 0: variables (x, s, t, r) and one multiplier per
// bound and constraint. Slacks of bounds and constraints that bind are left out, being zero rows and
// columns. `hessian` is that of -L over x; `constraints` holds one row a' per constraint and
// `constraintSlack` its b - a'x (0 for an equality).
double smallestBorderedSingularValue(const Eigen::MatrixXd &hessian, const Eigen::VectorXd &x,
                                     const Eigen::VectorXd &lower, const Eigen::VectorXd &upper,
                                     const Eigen::MatrixXd &constraints = Eigen::MatrixXd(),
                                     const Eigen::VectorXd &constraintSlack = Eigen::VectorXd());

} // namespace engine
