#pragma once
// The simulated log likelihood of a multinomial, nested or cross-nested logit with random coefficients,
// over R draws:
//   L(p) = sum_i w_i ln( (1/R) sum_r prod_{n of i} P_n(chosen | beta_r) ),
// i an individual of [PanelData] (each observation its own individual otherwise), the utilities at
// beta_r the linear terms plus the program of the generalized ones, run with the draws as its lanes.
// A coefficient listed in [PanelData] takes one draw per individual, any other one per observation,
// wherever it stands. With its exact gradient and the BHHH matrix sum_i (w_i g_i)(w_i g_i)', g_i the
// gradient of the individual's ln, so that the sandwich is per individual.

#include "Draws.h"
#include "Likelihood.h"

#include <Eigen/Dense>

#include <vector>

namespace engine {

class SimulatedLikelihood {
public:
    SimulatedLikelihood(const ChoiceModel &model, const Sample &sample, const DrawSettings &draws, int threads);
    LikelihoodValue evaluate(const Eigen::VectorXd &p, unsigned needs) const;

private:
    // The standard draws (normal, or uniform on [-1, 1]) of `coefficient` for observation n of
    // `individual`: its unit is the individual when it is drawn per individual.
    const double *drawsAt(size_t coefficient, size_t n, size_t individual) const;

    struct Term {
        int parameter;        // the fixed coefficient, or the random one's mean
        int random = -1;      // index of the random coefficient
        const double *values; // the variable, per row
    };
    struct Partial;
    struct Workspace;
    void individuals(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const;
    // The three steps of one observation n of an individual, over the draws.
    void utilities(Workspace &work, const Eigen::VectorXd &p, size_t n, size_t individual) const;
    void logit(Workspace &work, bool gradient, size_t n) const;
    void generalisedExtremeValue(Workspace &work, bool gradient, size_t n) const;
    void chainToParameters(Workspace &work, const double *derivatives, size_t n, size_t individual) const;
    // The generalized utilities: the program run over the draws as lanes, observation n's data in every lane.
    void generalized(Workspace &work, const Eigen::VectorXd &p, size_t n, size_t individual) const;
    void scale(Workspace &work, const Eigen::VectorXd &p, bool gradient, size_t n) const;
    void chainThroughScale(Workspace &work, const Eigen::VectorXd &p, double *derivatives, size_t n) const;
    void chainThroughProgram(Workspace &work, const Eigen::VectorXd &p, const double *derivatives, size_t n) const;

    const ChoiceModel &model_;
    const Sample &sample_;
    size_t draws_;
    std::vector<std::vector<Term>> terms_;     // per alternative
    std::vector<std::vector<double>> standard_; // per random coefficient: unit by unit, draws_ each
    int threads_;
};

} // namespace engine
