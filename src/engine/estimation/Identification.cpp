#include "Identification.h"

#include "engine/base/NumberFormat.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

namespace engine {

const std::string flatMarker = "--flat--";

namespace {

FlatDirection directionOf(const Eigen::VectorXd &vector, double eigenvalue, DirectionKind kind,
                          const std::vector<std::string> &names)
{
    // The first entry shown is positive, so that a direction prints the same way every run.
    double sign = 1.0;
    for (Eigen::Index i = 0; i < vector.size(); ++i)
        if (std::fabs(vector[i]) >= entryShown) {
            sign = vector[i] < 0.0 ? -1.0 : 1.0;
            break;
        }
    FlatDirection direction;
    direction.kind = kind;
    direction.eigenvalue = eigenvalue;
    for (Eigen::Index i = 0; i < vector.size(); ++i)
        if (std::fabs(vector[i]) >= entryShown)
            direction.entries.push_back({names[size_t(i)], sign * vector[i]});
    return direction;
}

std::string plural(size_t count, const std::string &one, const std::string &several)
{
    return count == 1 ? one : several;
}

std::string headline(const Identification &id)
{
    const std::string which = plural(id.directions.size(), "the direction", "the directions");
    const std::string smallest = "smallest eigenvalue " + formatGeneral(id.smallestEigenvalue, 3);
    switch (id.status) {
    case IdentificationStatus::Singular:
        return "The model is not identified: the " + id.matrixName + " at the solution is singular (" + smallest
            + "), so the log likelihood is flat along " + which
            + " below and the data cannot determine the estimates that move along "
            + plural(id.directions.size(), "it.", "them.");
    case IdentificationStatus::NotPositiveDefinite:
        return "The " + id.matrixName + " at the solution is not positive definite (" + smallest
            + "): along " + which + " below the log likelihood is not at a maximum"
            + " (the search may have stopped at a saddle point; other start values may help).";
    case IdentificationStatus::Weak:
        return "The model is weakly identified: the " + id.matrixName
            + " at the solution is positive definite but nearly singular (" + smallest
            + ", at or below gevSingularValueThreshold = " + formatGeneral(id.threshold, 3)
            + "), so the log likelihood is almost flat along " + which + " below.";
    case IdentificationStatus::Identified:
        break;
    }
    return "";
}

std::string label(const FlatDirection &direction)
{
    switch (direction.kind) {
    case DirectionKind::Flat: return "Flat direction";
    case DirectionKind::Negative: return "Direction of negative curvature";
    case DirectionKind::NearlyFlat: break;
    }
    return "Nearly flat direction";
}

// What such a direction usually comes from, judged by how many estimates move along it.
std::string meaning(const FlatDirection &direction)
{
    const size_t count = direction.entries.size();
    const bool null = direction.kind == DirectionKind::Flat;
    if (direction.kind == DirectionKind::Negative)
        return "The estimates are not at a maximum along this direction.";
    if (count == 1)
        return null
            ? "A parameter the likelihood does not depend on: usually a variable that is zero in every row where"
              " it enters, or a parameter of an alternative that is never available."
            : "An estimate drifting off along an almost flat likelihood: usually a constant whose alternative is"
              " always or never chosen in some group of observations (or the coefficient of a variable that marks"
              " such a group); it grows without bound the longer the search goes on.";
    if (count == 2)
        return null
            ? "Two parameters that cannot be told apart: usually two data columns that are equal or proportional,"
              " a variable with no variation in the sample beside the constant of the same alternative, or a"
              " constant in each alternative of a binary choice."
            : "Two parameters that the data can hardly tell apart: usually two data columns that are nearly equal"
              " or proportional, or a variable that hardly varies beside a constant.";
    return null
        ? "Parameters of which only a combination is determined: usually a constant in every alternative, or"
          " variables that add up to a constant (such as a dummy for every category)."
        : "Parameters of which the data hardly determine more than a combination: usually variables that nearly"
          " add up to a constant, or constants of alternatives that are seldom chosen.";
}

std::string rule(const Identification &id)
{
    const bool anyNull = std::any_of(id.directions.begin(), id.directions.end(),
                                     [](const FlatDirection &d) { return d.null(); });
    if (!anyNull)
        return "Standard errors come from the inverse of the " + id.matrixName
            + " as usual; along a nearly flat direction they are very large and mostly tell where the search"
              " stopped.";
    return "Standard errors: " + flatMarker + " stands for the standard error of each estimate with an entry of "
        + formatGeneral(entryShown, 3) + " or more in a flat direction or one of negative curvature (its value is"
          " one of many that fit the data as well). The others come from the generalised inverse of the "
        + id.matrixName + " over the directions the data determine (eigenvalues above "
        + formatGeneral(id.zeroTolerance, 3)
        + " times the largest), which for such an estimate is its standard error in the model without what"
          " cannot be told apart.";
}

} // namespace

namespace {

// Over `curvature` itself when `basis` is null, else over its columns.
CurvatureAnalysis analyse(const Eigen::MatrixXd *basis, const Eigen::MatrixXd &curvature,
                          const std::vector<std::string> &names, double threshold, double zeroTolerance,
                          const std::string &matrixName)
{
    const Eigen::Index n = curvature.rows();
    const Eigen::Index rows = basis ? basis->rows() : n;
    CurvatureAnalysis analysis;
    Identification &id = analysis.identification;
    id.matrixName = matrixName;
    id.threshold = threshold;
    id.zeroTolerance = zeroTolerance;
    analysis.pseudoInverse = Eigen::MatrixXd::Zero(rows, rows);
    analysis.inNullDirection.assign(size_t(rows), false);
    if (n == 0)
        return analysis;
    Eigen::MatrixXd reducedInverse = Eigen::MatrixXd::Zero(n, n);

    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(curvature);
    const Eigen::VectorXd &values = eigen.eigenvalues(); // ascending
    const double zero = zeroTolerance * values.cwiseAbs().maxCoeff();
    id.smallestEigenvalue = values[0];
    bool anyNegative = false, anyNull = false;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double value = values[i];
        const DirectionKind kind = value < -zero ? DirectionKind::Negative
            : value <= zero                      ? DirectionKind::Flat
                                                 : DirectionKind::NearlyFlat;
        // In the parameters' terms: an entry of Z v is how far that parameter moves along it.
        const Eigen::VectorXd direction = basis ? Eigen::VectorXd(*basis * eigen.eigenvectors().col(i))
                                                : Eigen::VectorXd(eigen.eigenvectors().col(i));
        if (value <= zero) {
            anyNull = true;
            anyNegative = anyNegative || kind == DirectionKind::Negative;
            for (Eigen::Index r = 0; r < rows; ++r)
                if (std::fabs(direction[r]) >= entryShown)
                    analysis.inNullDirection[size_t(r)] = true;
        } else {
            reducedInverse += eigen.eigenvectors().col(i) * eigen.eigenvectors().col(i).transpose() / value;
        }
        if (value <= std::max(zero, threshold))
            id.directions.push_back(directionOf(direction, value, kind, names));
    }
    analysis.pseudoInverse = basis ? Eigen::MatrixXd(*basis * reducedInverse * basis->transpose()) : reducedInverse;
    id.status = anyNegative           ? IdentificationStatus::NotPositiveDefinite
        : anyNull                     ? IdentificationStatus::Singular
        : !id.directions.empty()      ? IdentificationStatus::Weak
                                      : IdentificationStatus::Identified;
    return analysis;
}

} // namespace

CurvatureAnalysis analyseCurvature(const Eigen::MatrixXd &curvature, const std::vector<std::string> &names,
                                   double threshold, double zeroTolerance, const std::string &matrixName)
{
    return analyse(nullptr, curvature, names, threshold, zeroTolerance, matrixName);
}

CurvatureAnalysis analyseCurvature(const Eigen::MatrixXd &basis, const Eigen::MatrixXd &curvature,
                                   const std::vector<std::string> &names, double threshold, double zeroTolerance,
                                   const std::string &matrixName)
{
    const Eigen::MatrixXd reduced = basis.transpose() * curvature * basis;
    return analyse(&basis, reduced, names, threshold, zeroTolerance, matrixName);
}

std::vector<std::string> identificationText(const Identification &id)
{
    if (id.status == IdentificationStatus::Identified)
        return {};
    std::vector<std::string> lines{headline(id)};
    for (const FlatDirection &direction : id.directions) {
        std::string entries;
        for (const DirectionEntry &entry : direction.entries)
            entries += (entries.empty() ? "" : ", ") + entry.name + " (" + formatSignificant(entry.weight) + ")";
        lines.push_back(label(direction) + " (eigenvalue " + formatGeneral(direction.eigenvalue, 3) + "): " + entries);
        lines.push_back("   " + meaning(direction));
    }
    lines.push_back(rule(id));
    return lines;
}

} // namespace engine
