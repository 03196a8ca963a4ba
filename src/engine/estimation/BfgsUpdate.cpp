#include "BfgsUpdate.h"

namespace engine {

Eigen::MatrixXd bfgsUpdate(Eigen::MatrixXd b, const Eigen::VectorXd &s, const Eigen::VectorXd &y)
{
    const double curvature = y.dot(s);
    const Eigen::VectorXd bs = b * s;
    const double sbs = s.dot(bs);
    if (curvature > 1e-10 * s.norm() * y.norm() && sbs > 0.0)
        b += y * y.transpose() / curvature - bs * bs.transpose() / sbs;
    return b;
}

} // namespace engine
