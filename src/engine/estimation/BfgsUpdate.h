#pragma once
// The BFGS secant update of a model Hessian, for objectives whose exact Hessian is dear.

#include <Eigen/Dense>

namespace engine {

// B + y y' / (y's) - B s s' B / (s'B s) for a step s that changed the gradient by y; B unchanged
// when the curvature y's is not clearly positive, which keeps B positive definite.
Eigen::MatrixXd bfgsUpdate(Eigen::MatrixXd b, const Eigen::VectorXd &s, const Eigen::VectorXd &y);

} // namespace engine
