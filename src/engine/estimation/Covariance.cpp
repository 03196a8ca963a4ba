#include "Covariance.h"

#include "BorderedMatrix.h"

#include <Eigen/QR>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool bindsAt(double x, double bound)
{
    return std::fabs(x - bound) <= 1e-12 * std::max(1.0, std::fabs(bound));
}

// The columns span the directions that keep every bound and constraint that binds: unit vectors
// of the entries off their bounds, within the null space of the binding constraints there.
Eigen::MatrixXd directionsKeepingWhatBinds(const CovarianceInput &input, const std::vector<Eigen::Index> &free)
{
    const Eigen::Index k = input.x.size();
    const Eigen::Index n = Eigen::Index(free.size());
    Eigen::MatrixXd selection = Eigen::MatrixXd::Zero(k, n);
    for (Eigen::Index a = 0; a < n; ++a)
        selection(free[size_t(a)], a) = 1.0;
    std::vector<Eigen::Index> binding;
    for (Eigen::Index c = 0; c < input.constraints.rows(); ++c)
        if (input.constraintSlack[c] <= 0.0)
            binding.push_back(c);
    if (binding.empty() || n == 0)
        return selection;
    Eigen::MatrixXd normals(n, Eigen::Index(binding.size()));
    for (size_t c = 0; c < binding.size(); ++c)
        normals.col(Eigen::Index(c)) = selection.transpose() * input.constraints.row(binding[c]).transpose();
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(normals);
    qr.setThreshold(1e-12);
    const Eigen::MatrixXd q = qr.householderQ() * Eigen::MatrixXd::Identity(n, n);
    return selection * q.rightCols(n - qr.rank());
}

} // namespace

CovarianceResult computeCovariance(const CovarianceInput &input)
{
    const Eigen::Index k = input.x.size();
    CovarianceResult result;
    std::vector<Eigen::Index> free;
    for (Eigen::Index i = 0; i < k; ++i) {
        const bool binds = bindsAt(input.x[i], input.lower[i]) || bindsAt(input.x[i], input.upper[i]);
        result.atBound.push_back(binds);
        if (!binds)
            free.push_back(i);
    }
    const Eigen::MatrixXd &curvature = input.fromBhhh ? input.bhhh : input.hessian;
    const Eigen::MatrixXd directions = directionsKeepingWhatBinds(input, free);

    // Over Z'CZ, its directions told back in the parameters' terms through Z, so that a flat
    // direction names the estimates that move along it whatever constraints bind.
    const CurvatureAnalysis analysis = analyseCurvature(directions, curvature, input.names, input.singularThreshold,
                                                        input.zeroTolerance,
                                                        input.fromBhhh ? "BHHH matrix" : "Hessian of -L");
    result.identification = analysis.identification;
    result.flat = analysis.inNullDirection;
    result.matrix = analysis.pseudoInverse;

    if (directions.cols() == k) // the sandwich is only meaningful where nothing binds
        result.robust = input.fromBhhh ? result.matrix : Eigen::MatrixXd(result.matrix * input.bhhh * result.matrix);
    result.smallestSingularValue = smallestBorderedSingularValue(input.hessian, input.x, input.lower, input.upper,
                                                                 input.constraints, input.constraintSlack);
    return result;
}

} // namespace engine
