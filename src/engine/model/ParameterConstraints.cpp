#include "ParameterConstraints.h"

#include "engine/base/EngineError.h"
#include "engine/base/NumberFormat.h"

#include <cmath>

namespace engine {

namespace {

std::string where(const std::string &fileName, const SourcePos &pos)
{
    return fileName + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column);
}

int parameterNamed(const ParameterTable &parameters, const std::string &name)
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return int(i);
    return -1;
}

// The sign that turns the constraint into sum a_i p_i <= b (or = b).
double orientation(ConstraintRelation relation)
{
    return relation == ConstraintRelation::AtLeast ? -1.0 : 1.0;
}

} // namespace

double ParameterConstraint::valueAt(const Eigen::VectorXd &p) const
{
    double sum = 0.0;
    for (const ConstraintTerm &term : terms)
        sum += term.coefficient * p[term.parameter];
    return sum;
}

bool ParameterConstraint::bindsAt(const Eigen::VectorXd &p) const
{
    double scale = std::max(1.0, std::fabs(bound));
    for (const ConstraintTerm &term : terms)
        scale = std::max(scale, std::fabs(term.coefficient * p[term.parameter]));
    return relation == ConstraintRelation::Equal || std::fabs(valueAt(p) - bound) <= 1e-10 * scale;
}

std::string ParameterConstraint::text() const
{
    const double sign = orientation(relation);
    std::string text;
    for (const ConstraintTerm &term : terms)
        text += (text.empty() ? "" : " + ") + formatGeneral(sign * term.coefficient + 0.0) + "*" + term.name;
    return text + (relation == ConstraintRelation::Equal ? " = " : " <= ") + formatGeneral(sign * bound + 0.0);
}

std::vector<ParameterConstraint> compileConstraints(const std::vector<LinearConstraintEntry> &entries,
                                                    const ParameterTable &parameters, const std::string &fileName)
{
    std::vector<ParameterConstraint> constraints;
    for (const LinearConstraintEntry &entry : entries) {
        ParameterConstraint constraint;
        constraint.relation = entry.relation;
        constraint.bound = entry.bound;
        constraint.pos = entry.pos;
        for (const LinearConstraintTerm &term : entry.terms) {
            const int parameter = parameterNamed(parameters, term.parameter);
            if (parameter < 0)
                throw EngineError(where(fileName, term.pos) + ": Parameter " + term.parameter
                                  + " of [LinearConstraints] is unknown (name a parameter of [Beta], a nest or a"
                                    " cross-nested weight)");
            constraint.terms.push_back({parameter, term.coefficient, term.parameter});
        }
        constraints.push_back(std::move(constraint));
    }
    return constraints;
}

} // namespace engine
