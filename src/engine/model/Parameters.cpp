#include "Parameters.h"

#include <algorithm>
#include <limits>

namespace engine {

int ParameterTable::add(Parameter parameter)
{
    parameters_.push_back(std::move(parameter));
    follows_.push_back(-1);
    return int(parameters_.size()) - 1;
}

void ParameterTable::makeEqual(int first, int second)
{
    while (follows_[size_t(first)] >= 0)
        first = follows_[size_t(first)];
    if (first != second)
        follows_[size_t(second)] = first;
}

void ParameterTable::assignFreeSlots()
{
    freeCount_ = 0;
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (follows_[i] < 0 && !parameters_[i].fixed)
            parameters_[i].freeIndex = freeCount_++;
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (follows_[i] < 0)
            continue;
        Parameter &leader = parameters_[size_t(follows_[i])];
        Parameter &follower = parameters_[i];
        follower.fixed = leader.fixed;
        follower.start = leader.start;
        follower.freeIndex = leader.freeIndex;
        // Equal values can only move where both may go.
        leader.lower = follower.lower = std::max(leader.lower, follower.lower);
        leader.upper = follower.upper = std::min(leader.upper, follower.upper);
    }
}

int ParameterTable::indexOf(const std::string &name, ParameterRole role) const
{
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].role == role && parameters_[i].name == name)
            return int(i);
    return -1;
}

Eigen::VectorXd ParameterTable::fullValues(const Eigen::VectorXd &theta) const
{
    Eigen::VectorXd p(Eigen::Index(parameters_.size()));
    for (size_t i = 0; i < parameters_.size(); ++i) {
        const Parameter &parameter = parameters_[i];
        p[Eigen::Index(i)] = parameter.freeIndex >= 0 ? theta[parameter.freeIndex] : parameter.start;
    }
    return p;
}

namespace {

template<typename Field>
Eigen::VectorXd perSlot(const std::vector<Parameter> &parameters, int count, Field field)
{
    Eigen::VectorXd values(count);
    for (const Parameter &parameter : parameters)
        if (parameter.freeIndex >= 0)
            values[parameter.freeIndex] = field(parameter);
    return values;
}

} // namespace

Eigen::VectorXd ParameterTable::startTheta() const
{
    return perSlot(parameters_, freeCount_, [](const Parameter &p) { return p.start; });
}

Eigen::VectorXd ParameterTable::lowerTheta() const
{
    return perSlot(parameters_, freeCount_, [](const Parameter &p) { return p.lower; });
}

Eigen::VectorXd ParameterTable::upperTheta() const
{
    return perSlot(parameters_, freeCount_, [](const Parameter &p) { return p.upper; });
}

} // namespace engine
