#include "LikelihoodFunction.h"

namespace engine {

LikelihoodFunction::LikelihoodFunction(const ChoiceModel &model, const Sample &sample, const DrawSettings &draws,
                                       int threads)
{
    if (model.simulated())
        simulated_ = std::make_unique<SimulatedLikelihood>(model, sample, draws, threads);
    else
        closedForm_ = std::make_unique<Likelihood>(model, sample, threads);
}

LikelihoodValue LikelihoodFunction::evaluate(const Eigen::VectorXd &p, unsigned needs) const
{
    return simulated_ ? simulated_->evaluate(p, needs) : closedForm_->evaluate(p, needs);
}

bool LikelihoodFunction::hasAnalyticHessian() const
{
    return closedForm_ && closedForm_->hasAnalyticHessian();
}

} // namespace engine
