#include "Estimation.h"

#include "Likelihood.h"
#include "ParallelBlocks.h"
#include "engine/base/EngineError.h"
#include "engine/base/NumberFormat.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <map>

namespace engine {

double EstimationResult::variance(const Parameter &a, const Parameter &b, bool robust) const
{
    if (a.freeIndex < 0 || b.freeIndex < 0)
        return 0.0;
    const Eigen::MatrixXd &matrix = robust ? *covariance.robust : covariance.matrix;
    return matrix(a.freeIndex, b.freeIndex);
}

namespace {

double nullLogLikelihood(const Sample &sample)
{
    double sum = 0.0;
    for (size_t n = 0; n < sample.size; ++n) {
        int available = 0;
        for (const auto &flags : sample.available)
            available += flags[n];
        sum -= sample.weightOf(n) * std::log(double(available));
    }
    return sum;
}

// sum_j N_j ln(N_j / N) with unweighted counts; defined only when every alternative is always available.
std::optional<double> constantsLogLikelihood(const Sample &sample)
{
    if (!sample.allAlwaysAvailable())
        return std::nullopt;
    std::map<int, double> counts;
    for (std::int32_t chosen : sample.chosen)
        counts[chosen] += 1.0;
    double sum = 0.0;
    for (const auto &[alternative, count] : counts)
        sum += count * std::log(count / double(sample.size));
    return sum;
}

// -L over theta, with its gradient. With an analytic Hessian (multinomial logit) it comes with every
// value; otherwise the optimiser starts from the BHHH matrix and refines it, and the covariance
// takes forward differences of the analytic gradient, symmetrised.
class Objective {
public:
    Objective(const ChoiceModel &model, const Sample &sample, int threads)
        : model_(model), likelihood_(model, sample, threads), jacobian_(model.parameters.jacobian())
    {
    }

    bool analytic() const { return likelihood_.hasAnalyticHessian(); }

    ObjectiveValue operator()(const Eigen::VectorXd &theta, bool withHessian) const
    {
        const unsigned needs = NeedGradient | (analytic() ? NeedHessian : withHessian ? NeedBhhh : NeedValue);
        const LikelihoodValue l = likelihood_.evaluate(model_.parameters.fullValues(theta), needs);
        ObjectiveValue value;
        value.value = -l.logLikelihood;
        value.gradient = -(jacobian_.transpose() * l.gradient);
        value.detail = l.gradient;
        if (analytic())
            value.hessian = -(jacobian_.transpose() * l.hessian * jacobian_);
        else if (withHessian)
            value.hessian = jacobian_.transpose() * l.bhhh * jacobian_;
        return value;
    }

    Eigen::MatrixXd exactHessian(const Eigen::VectorXd &theta, const ObjectiveValue &at) const
    {
        return analytic() ? at.hessian : differencedHessian(theta, at.gradient);
    }

    Eigen::MatrixXd bhhh(const Eigen::VectorXd &theta) const
    {
        const LikelihoodValue l = likelihood_.evaluate(model_.parameters.fullValues(theta), NeedBhhh);
        return jacobian_.transpose() * l.bhhh * jacobian_;
    }

    // Norm of the gradient of -L over every estimated parameter, entries held equal counted apart.
    double gradientNorm(const ObjectiveValue &at) const
    {
        double sum = 0.0;
        for (size_t i = 0; i < model_.parameters.size(); ++i)
            if (model_.parameters[i].freeIndex >= 0)
                sum += at.detail[Eigen::Index(i)] * at.detail[Eigen::Index(i)];
        return std::sqrt(sum);
    }

private:
    Eigen::MatrixXd differencedHessian(const Eigen::VectorXd &theta, const Eigen::VectorXd &gradient) const
    {
        const Eigen::Index k = theta.size();
        Eigen::MatrixXd h(k, k);
        const double root = std::sqrt(std::numeric_limits<double>::epsilon());
        for (Eigen::Index j = 0; j < k; ++j) {
            Eigen::VectorXd shifted = theta;
            shifted[j] += root * std::max(std::fabs(theta[j]), 1.0) * (theta[j] < 0.0 ? -1.0 : 1.0);
            const double actual = shifted[j] - theta[j];
            const LikelihoodValue l = likelihood_.evaluate(model_.parameters.fullValues(shifted), NeedGradient);
            h.col(j) = (-(jacobian_.transpose() * l.gradient) - gradient) / actual;
        }
        return 0.5 * (h + h.transpose());
    }

    const ChoiceModel &model_;
    Likelihood likelihood_;
    Eigen::MatrixXd jacobian_;
};

// Below these fractions of its largest eigenvalue an eigenvalue of the matrix cannot be told from
// zero: for a matrix computed from its formula, rounding (some 50 machine epsilons: a constant
// drifting off along a separated segment stays well above it, a column twice far below); for
// forward differences of the gradient, an error of about the square root of the machine
// precision, with a margin.
constexpr double computedPrecision = 1e-14;
constexpr double differencedPrecision = 1e-7;

// More memory than a desktop has: past it the estimation would only swap or be killed, minutes on.
constexpr double desktopMemoryBytes = 16.0 * 1024 * 1024 * 1024;

// The matrices of parameters by parameters dominate the memory: the Hessian and the BHHH matrix of
// each block of rows while they are summed, and half a dozen for the optimiser and the covariance.
void checkMatrixMemory(const ChoiceModel &model, const Sample &sample)
{
    const double parameters = double(model.parameters.size());
    const double matrixBytes = parameters * parameters * sizeof(double);
    const double needed = matrixBytes * double(2 * blockCountFor(sample.size) + 6);
    if (needed > desktopMemoryBytes)
        throw EngineError("This model has " + std::to_string(model.parameters.size())
                          + " parameters: each matrix of parameters by parameters takes "
                          + formatGeneral(matrixBytes / 1e9, 3) + " GB and the estimation would need about "
                          + formatGeneral(needed / 1e9, 3) + " GB of memory, more than a desktop has ("
                          + formatGeneral(desktopMemoryBytes / 1e9, 3) + " GB); estimate fewer parameters");
}

std::vector<std::string> slotNames(const ParameterTable &parameters)
{
    std::vector<std::string> names(size_t(parameters.freeCount()));
    for (const Parameter &parameter : parameters.all())
        if (parameter.freeIndex >= 0 && names[size_t(parameter.freeIndex)].empty())
            names[size_t(parameter.freeIndex)] = parameter.name;
    return names;
}

} // namespace

EstimationResult estimate(const ChoiceModel &model, const Sample &sample, const EstimationOptions &options,
                          const Optimizer::Progress &progress)
{
    const auto started = std::chrono::steady_clock::now();
    checkMatrixMemory(model, sample);
    const Objective objective(model, sample, options.threads);
    EstimationResult result;
    result.nullLogLikelihood = nullLogLikelihood(sample);
    result.constantsLogLikelihood = constantsLogLikelihood(sample);

    const ParameterTable &parameters = model.parameters;
    OptimizerOptions optimizerOptions = options.optimizer;
    optimizerOptions.quasiNewton = !objective.analytic();
    const Optimizer optimizer([&](const Eigen::VectorXd &theta, bool withHessian) { return objective(theta, withHessian); },
                              parameters.lowerTheta(), parameters.upperTheta(), optimizerOptions,
                              [&](const Eigen::VectorXd &theta, const ObjectiveValue &at) {
                                  return objective.exactHessian(theta, at);
                              });
    OptimizerResult optimum = optimizer.minimise(parameters.startTheta(), progress);
    result.initialLogLikelihood = -optimum.startValue;
    if (!std::isfinite(result.initialLogLikelihood))
        throw EngineError("The log likelihood is not finite at the start values; check the data and the start values");
    if (!std::isfinite(optimum.at.value))
        throw EngineError("The log likelihood is not finite at the solution");

    result.theta = optimum.x;
    result.values = parameters.fullValues(optimum.x);
    result.finalLogLikelihood = -optimum.at.value;
    result.iterations = optimum.iterations;
    result.diagnostic = optimum.diagnostic;
    result.gradientNorm = objective.gradientNorm(optimum.at);
    for (const Parameter &parameter : parameters.all())
        result.estimatedParameters += parameter.freeIndex >= 0;

    CovarianceInput input;
    input.hessian = objective.exactHessian(optimum.x, optimum.at);
    input.bhhh = objective.bhhh(optimum.x);
    input.x = optimum.x;
    input.lower = parameters.lowerTheta();
    input.upper = parameters.upperTheta();
    input.fromBhhh = options.covarianceFromBhhh;
    input.singularThreshold = options.singularThreshold;
    input.zeroTolerance = options.covarianceFromBhhh || objective.analytic() ? computedPrecision : differencedPrecision;
    input.names = slotNames(parameters);
    result.covariance = computeCovariance(input);
    result.varianceSource = options.covarianceFromBhhh ? "from BHHH matrix"
        : objective.analytic()                         ? "from analytical hessian"
                                                       : "from finite difference hessian";
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace engine
