#include "TrustRegionSubproblem.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int bisectionSteps = 100;

} // namespace

Eigen::VectorXd trustRegionStep(const Eigen::MatrixXd &h, const Eigen::VectorXd &g, double radius)
{
    const Eigen::Index n = g.size();
    if (n == 0)
        return Eigen::VectorXd();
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
        for (int i = 0; i < bisectionSteps && high - low > 1e-14 * high; ++i) {
            const double middle = 0.5 * (low + high);
            (stepFor(middle).norm() > radius ? low : high) = middle;
        }
        d = stepFor(high);
    }
    return d;
}

Eigen::VectorXd cauchyStep(const Eigen::MatrixXd &h, const Eigen::VectorXd &g, double radius)
{
    const double norm = g.norm();
    if (norm == 0.0)
        return Eigen::VectorXd::Zero(g.size());
    const double curvature = g.dot(h * g);
    const double longest = radius / norm;
    const double t = curvature > 0.0 ? std::min(longest, norm * norm / curvature) : longest;
    return -t * g;
}

double predictedDecrease(const Eigen::MatrixXd &h, const Eigen::VectorXd &g, const Eigen::VectorXd &d)
{
    return -(g.dot(d) + 0.5 * d.dot(h * d));
}

} // namespace engine
