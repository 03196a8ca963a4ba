#include "Covariance.h"

#include "engine/base/EngineError.h"
#include "engine/base/NumberFormat.h"

#include <Eigen/Eigenvalues>
#include <Eigen/QR>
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
    std::vector<double> slacks; // 2 sqrt(distance to bound), one per bound or inequality that does not bind
    std::vector<Eigen::VectorXd> rows; // the gradient of each bound's or constraint's row
    for (Eigen::Index i = 0; i < k; ++i) {
        rows.push_back(Eigen::VectorXd::Unit(k, i));
        slacks.push_back(2.0 * std::sqrt(std::max(0.0, input.x[i] - input.lower[i])));
        rows.push_back(-Eigen::VectorXd::Unit(k, i));
        slacks.push_back(2.0 * std::sqrt(std::max(0.0, input.upper[i] - input.x[i])));
    }
    for (Eigen::Index c = 0; c < input.constraints.rows(); ++c) {
        rows.push_back(input.constraints.row(c).transpose());
        slacks.push_back(2.0 * std::sqrt(std::max(0.0, input.constraintSlack[c])));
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
        m.block(k + s + b, 0, 1, k) = rows[size_t(b)].transpose();
        m.block(0, k + s + b, k, 1) = rows[size_t(b)];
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

std::string describeDirection(const Eigen::VectorXd &direction, const std::vector<std::string> &names)
{
    std::string text;
    for (Eigen::Index i = 0; i < direction.size(); ++i) {
        if (std::fabs(direction[i]) < 0.1)
            continue;
        text += (text.empty() ? "" : ", ") + names[size_t(i)] + " (" + formatSignificant(direction[i]) + ")";
    }
    return text;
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
    const Eigen::Index n = directions.cols();
    const Eigen::MatrixXd reduced = directions.transpose() * curvature * directions;

    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(reduced);
    if (n > 0 && eigen.eigenvalues()[0] <= input.singularThreshold) {
        const bool negative = eigen.eigenvalues()[0] < -input.singularThreshold;
        throw EngineError(std::string("The model is not identified: the ") + (input.fromBhhh ? "BHHH matrix" : "Hessian of -L")
                          + " at the solution is " + (negative ? "not positive definite" : "singular")
                          + " (smallest eigenvalue " + formatGeneral(eigen.eigenvalues()[0]) + ")."
                          + " The estimates move together along: "
                          + describeDirection(directions * eigen.eigenvectors().col(0), input.names)
                          + ". Fix one of them, or remove what cannot be told apart from the data");
    }
    const Eigen::MatrixXd inverse = eigen.eigenvectors() * eigen.eigenvalues().cwiseInverse().asDiagonal()
        * eigen.eigenvectors().transpose();
    result.matrix = directions * inverse * directions.transpose();

    if (n == k) // the sandwich is only meaningful where nothing binds
        result.robust = input.fromBhhh ? result.matrix : Eigen::MatrixXd(result.matrix * input.bhhh * result.matrix);
    result.smallestSingularValue = smallestBorderedSingularValue(input);
    return result;
}

} // namespace engine
