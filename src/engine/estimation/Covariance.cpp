#include "Covariance.h"

#include "engine/base/EngineError.h"
#include "engine/base/NumberFormat.h"

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The bordered (KKT) matrix of the problem with bounds written as equalities
// x - l - s^2 = 0 and u - x - t^2 = 0: variables (x, s, t) and their multipliers. Slacks of bounds
// that bind are zero rows and columns, so they are left out. Its smallest singular value is the
// figure reports of this format print.
double smallestBorderedSingularValue(const CovarianceInput &input)
{
    const Eigen::Index k = input.x.size();
    std::vector<double> slacks; // 2 sqrt(distance to bound), one per bound that does not bind
    std::vector<std::pair<Eigen::Index, double>> rows; // (entry, sign) of each bound's constraint row
    for (Eigen::Index i = 0; i < k; ++i) {
        rows.push_back({i, 1.0});
        slacks.push_back(2.0 * std::sqrt(std::max(0.0, input.x[i] - input.lower[i])));
        rows.push_back({i, -1.0});
        slacks.push_back(2.0 * std::sqrt(std::max(0.0, input.upper[i] - input.x[i])));
    }
    std::vector<size_t> slackColumns;
    for (size_t b = 0; b < slacks.size(); ++b)
        if (slacks[b] > 0.0)
            slackColumns.push_back(b);
    const Eigen::Index s = Eigen::Index(slackColumns.size());
    const Eigen::Index c = Eigen::Index(rows.size());
    const Eigen::Index size = k + s + c;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(size, size);
    m.topLeftCorner(k, k) = input.hessian;
    for (Eigen::Index b = 0; b < c; ++b) {
        m(k + s + b, rows[size_t(b)].first) = m(rows[size_t(b)].first, k + s + b) = rows[size_t(b)].second;
    }
    for (Eigen::Index j = 0; j < s; ++j) {
        const size_t b = slackColumns[size_t(j)];
        m(k + s + Eigen::Index(b), k + j) = m(k + j, k + s + Eigen::Index(b)) = -slacks[b];
    }
    return Eigen::JacobiSVD<Eigen::MatrixXd>(m).singularValues().minCoeff();
}

bool bindsAt(double x, double bound)
{
    return std::fabs(x - bound) <= 1e-12 * std::max(1.0, std::fabs(bound));
}

std::string describeDirection(const Eigen::VectorXd &direction, const std::vector<std::string> &names,
                              const std::vector<Eigen::Index> &free)
{
    std::string text;
    for (Eigen::Index i = 0; i < direction.size(); ++i) {
        if (std::fabs(direction[i]) < 0.1)
            continue;
        text += (text.empty() ? "" : ", ") + names[size_t(free[size_t(i)])] + " (" + formatSignificant(direction[i]) + ")";
    }
    return text;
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

    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(reduced);
    if (n > 0 && eigen.eigenvalues()[0] <= input.singularThreshold) {
        const bool negative = eigen.eigenvalues()[0] < -input.singularThreshold;
        throw EngineError(std::string("The model is not identified: the ") + (input.fromBhhh ? "BHHH matrix" : "Hessian of -L")
                          + " at the solution is " + (negative ? "not positive definite" : "singular")
                          + " (smallest eigenvalue " + formatGeneral(eigen.eigenvalues()[0]) + ")."
                          + " The estimates move together along: "
                          + describeDirection(eigen.eigenvectors().col(0), input.names, free)
                          + ". Fix one of them, or remove what cannot be told apart from the data");
    }
    const Eigen::MatrixXd inverse = eigen.eigenvectors() * eigen.eigenvalues().cwiseInverse().asDiagonal()
        * eigen.eigenvectors().transpose();
    result.matrix = Eigen::MatrixXd::Zero(k, k);
    for (Eigen::Index a = 0; a < n; ++a)
        for (Eigen::Index b = 0; b < n; ++b)
            result.matrix(free[size_t(a)], free[size_t(b)]) = inverse(a, b);

    if (n == k) // the sandwich is only meaningful where no bound holds an estimate
        result.robust = input.fromBhhh ? result.matrix : Eigen::MatrixXd(result.matrix * input.bhhh * result.matrix);
    result.smallestSingularValue = smallestBorderedSingularValue(input);
    return result;
}

} // namespace engine
