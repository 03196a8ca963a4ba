#pragma once
// The log likelihood L(p) = sum_n w_n ln P_n(chosen) of a multinomial, nested or cross-nested logit model, with
// its analytic gradient, the analytic Hessian (multinomial logit) and the BHHH matrix
// sum_n (w_n g_n)(w_n g_n)', g_n the gradient of ln P_n. All with respect to p, one entry per parameter.

#include "engine/data/Sample.h"
#include "engine/model/ChoiceModel.h"

#include <Eigen/Dense>

namespace engine {

enum LikelihoodNeeds : unsigned {
    NeedValue = 0,
    NeedGradient = 1,
    NeedHessian = 2, // multinomial logit only
    NeedBhhh = 4,
};

struct LikelihoodValue {
    double logLikelihood = 0.0;
    Eigen::VectorXd gradient;
    Eigen::MatrixXd hessian;
    Eigen::MatrixXd bhhh;
};

class Likelihood {
public:
    Likelihood(const ChoiceModel &model, const Sample &sample, int threads);
    LikelihoodValue evaluate(const Eigen::VectorXd &p, unsigned needs) const;
    bool hasAnalyticHessian() const { return model_.kind == ModelKind::MNL; }

private:
    struct Term {
        int parameter;
        const double *values;
        size_t slot; // of its parameter among the distinct ones of its alternative
    };
    struct Partial;
    void mnlBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const;
    void gevBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const;

    const ChoiceModel &model_;
    const Sample &sample_;
    std::vector<std::vector<Term>> terms_; // per alternative
    std::vector<std::vector<size_t>> distinct_; // per alternative: its parameters, each once
    std::vector<std::vector<std::pair<size_t, size_t>>> nestsOf_; // per alternative: (nest, member)
    int threads_;
};

} // namespace engine
