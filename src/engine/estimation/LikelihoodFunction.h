#pragma once
// The log likelihood the estimation maximises: in closed form, or simulated for a model with random
// coefficients or panel data.

#include "Draws.h"
#include "Likelihood.h"
#include "SimulatedLikelihood.h"

#include <memory>

namespace engine {

class LikelihoodFunction {
public:
    LikelihoodFunction(const ChoiceModel &model, const Sample &sample, const DrawSettings &draws, int threads);
    LikelihoodValue evaluate(const Eigen::VectorXd &p, unsigned needs) const;
    bool hasAnalyticHessian() const;

private:
    std::unique_ptr<Likelihood> closedForm_;
    std::unique_ptr<SimulatedLikelihood> simulated_;
};

} // namespace engine
