#include "Covariance.h"

#include "BorderedMatrix.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool bindsAt(double x, double bound)
{
    return std::fabs(x - bound) <= 1e-12 * std::max(1.0, std::fabs(bound));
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
    const Eigen::Index n = Eigen::Index(free.size());
    Eigen::MatrixXd reduced(n, n);
    for (Eigen::Index a = 0; a < n; ++a)
        for (Eigen::Index b = 0; b < n; ++b)
            reduced(a, b) = curvature(free[size_t(a)], free[size_t(b)]);

    std::vector<std::string> freeNames;
    for (Eigen::Index i : free)
        freeNames.push_back(input.names[size_t(i)]);
    const CurvatureAnalysis analysis = analyseCurvature(reduced, freeNames, input.singularThreshold, input.zeroTolerance,
                                                        input.fromBhhh ? "BHHH matrix" : "Hessian of -L");
    result.identification = analysis.identification;
    result.flat.assign(size_t(k), false);
    result.matrix = Eigen::MatrixXd::Zero(k, k);
    for (Eigen::Index a = 0; a < n; ++a) {
        result.flat[size_t(free[size_t(a)])] = analysis.inNullDirection[size_t(a)];
        for (Eigen::Index b = 0; b < n; ++b)
            result.matrix(free[size_t(a)], free[size_t(b)]) = analysis.pseudoInverse(a, b);
    }

    if (n == k) // the sandwich is only meaningful where no bound holds an estimate
        result.robust = input.fromBhhh ? result.matrix : Eigen::MatrixXd(result.matrix * input.bhhh * result.matrix);
    result.smallestSingularValue = smallestBorderedSingularValue(input.hessian, input.x, input.lower, input.upper);
    return result;
}

} // namespace engine
