#pragma once
// The probability of the chosen alternative of one observation from its utilities: ln P, its
// derivatives with respect to each utility, and those with respect to the parameters the model
// itself adds (nest coefficients, mu, cross-nested weights), for any way the utilities are made.

#include "engine/model/ChoiceModel.h"

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace engine {

// One observation: the utilities of its alternatives (read only where available), which are
// available, the one chosen. With dUtility, fills d ln P / d V_j (0 where unavailable) and adds
// the derivatives with respect to the model's own parameters to scores(lane, parameter).
struct Observation {
    const double *utility;
    const std::uint8_t *available;
    size_t chosen;
};

class ChoiceKernel {
public:
    explicit ChoiceKernel(const ChoiceModel &model);
    void setParameters(const Eigen::VectorXd &p); // before each evaluation at a new point

    double logProbability(const Observation &observation, double *dUtility, Eigen::Ref<Eigen::MatrixXd> scores,
                          Eigen::Index lane);

private:
    double logit(const Observation &observation, double *dUtility);
    double generalisedExtremeValue(const Observation &observation, double *dUtility, Eigen::Ref<Eigen::MatrixXd> scores,
                                   Eigen::Index lane);

    const ChoiceModel &model_;
    std::vector<std::vector<std::pair<size_t, size_t>>> nestsOf_; // per alternative: (nest, member)
    double mu_ = 1.0;
    std::vector<double> muOf_, probability_, inclusive_, ubar_, abar_, rootWeight_, inNest_;
    std::vector<std::vector<double>> exponent_, conditional_, logWeight_, alpha_;
};

} // namespace engine
