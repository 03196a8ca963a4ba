#pragma once
// The step of one trust-region iteration: the minimiser of the quadratic model g'd + d'Hd/2 over
// ||d|| <= radius, and the Cauchy step, the model's minimiser along -g within the radius.

#include <Eigen/Dense>

namespace engine {

// d(lambda) = -(H + lambda I)^-1 g with the smallest lambda >= 0 that makes H + lambda I positive
// definite and the step fit the region, found by bisection on H's eigenvalues.
Eigen::VectorXd trustRegionStep(const Eigen::MatrixXd &h, const Eigen::VectorXd &g, double radius);

// -t g with t minimising the model along -g, at most radius / ||g||.
Eigen::VectorXd cauchyStep(const Eigen::MatrixXd &h, const Eigen::VectorXd &g, double radius);

// The decrease the model promises for step d: -(g'd + d'Hd/2).
double predictedDecrease(const Eigen::MatrixXd &h, const Eigen::VectorXd &g, const Eigen::VectorXd &d);

} // namespace engine
