#pragma once
// Variance-covariance of the estimates from the Hessian of -L at the optimum, with the bounds and
// linear constraints that bind taken into account, and its robust (sandwich) counterpart.

#include "Identification.h"

#include <Eigen/Dense>

#include <optional>
#include <string>
#include <vector>

namespace engine {

struct CovarianceInput {
    Eigen::MatrixXd hessian; // of -L, over the optimiser's vector
    Eigen::MatrixXd bhhh;    // sum_n (w_n g_n)(w_n g_n)'
    Eigen::VectorXd x, lower, upper;
    // The linear constraints over the optimiser's vector, one row a' each, and how far each is from
    // its bound at x (b - a'x): 0 for an equality or an inequality that binds.
    Eigen::MatrixXd constraints;
    Eigen::VectorXd constraintSlack;
    bool fromBhhh = false;   // the BHHH matrix in place of the Hessian
    double singularThreshold = 1e-4;
    double zeroTolerance = 1e-12;   // relative precision of the matrix: below it an eigenvalue is zero
    std::vector<std::string> names; // of the optimiser's entries, for messages
};

struct CovarianceResult {
    Eigen::MatrixXd matrix;
    std::optional<Eigen::MatrixXd> robust; // absent when a bound or a constraint binds
    double smallestSingularValue = 0.0;
    std::vector<bool> atBound;
    std::vector<bool> flat; // moves along a null direction: no standard error
    Identification identification;
};

// V = Z (Z'HZ)^-1 Z', Z an orthonormal basis of the directions that keep the bounds and constraints
// that bind. Where Z'HZ is singular or not positive definite the inverse is a generalised one over
// the directions the data determine, and `identification` says along which they do not.
CovarianceResult computeCovariance(const CovarianceInput &input);

} // namespace engine
