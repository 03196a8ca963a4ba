#include "ThetaConstraints.h"

#include "engine/base/EngineError.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<LinearConstraint> constraintsOverTheta(const std::vector<ParameterConstraint> &constraints,
                                                   const ParameterTable &parameters)
{
    std::vector<LinearConstraint> overTheta;
    for (const ParameterConstraint &constraint : constraints) {
        const double sign = constraint.relation == ConstraintRelation::AtLeast ? -1.0 : 1.0;
        LinearConstraint row;
        row.coefficients = Eigen::VectorXd::Zero(parameters.freeCount());
        row.bound = sign * constraint.bound;
        row.equality = constraint.relation == ConstraintRelation::Equal;
        for (const ConstraintTerm &term : constraint.terms) {
            const Parameter &parameter = parameters[size_t(term.parameter)];
            if (parameter.freeIndex >= 0)
                row.coefficients[parameter.freeIndex] += sign * term.coefficient;
            else
                row.bound -= sign * term.coefficient * parameter.start;
        }
        const double scale = std::max(1.0, std::fabs(row.bound));
        if (row.coefficients.cwiseAbs().maxCoeff() > 0.0) {
            overTheta.push_back(std::move(row));
            continue;
        }
        const bool holds = row.equality ? std::fabs(row.bound) <= 1e-10 * scale : row.bound >= -1e-10 * scale;
        if (!holds)
            throw EngineError("The linear constraint " + constraint.text() + " cannot hold: the parameters it names are"
                              " fixed (or held equal) at values that break it");
    }
    return overTheta;
}

} // namespace engine
