#include "Likelihood.h"

#include "ChoiceKernels.h"
#include "ParallelBlocks.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace engine {

struct Likelihood::Partial {
    double logLikelihood = 0.0;
    std::vector<double> gradient, hessian, bhhh;
};

Likelihood::Likelihood(const ChoiceModel &model, const Sample &sample, int threads)
    : model_(model), sample_(sample), threads_(workerThreads(threads))
{
    std::vector<size_t> slotOf(size_t(model.parameters.size()), SIZE_MAX);
    for (const Alternative &alternative : model.alternatives) {
        std::vector<Term> terms;
        std::vector<size_t> distinct;
        for (const UtilityTermRef &term : alternative.terms) {
            size_t &slot = slotOf[size_t(term.parameter)];
            if (slot == SIZE_MAX) {
                slot = distinct.size();
                distinct.push_back(size_t(term.parameter));
            }
            terms.push_back({term.parameter, sample.variables[size_t(term.variable)]->data(), slot});
        }
        for (size_t parameter : distinct)
            slotOf[parameter] = SIZE_MAX;
        terms_.push_back(std::move(terms));
        distinct_.push_back(std::move(distinct));
    }
    // Random coefficients take the simulated path, so every input here is a variable.
    for (const ProgramInputSource &input : model.programInputs)
        programInputs_.push_back({sample.variables[size_t(input.variable)]->data(), 1});
    if (!model.program.empty())
        programData_ = computeProgramData(model.program, programInputs_, sample.size, int(model.parameters.size()));
}

namespace {

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

// out += scale * v v', upper triangle only: the matrices are symmetric and mirrored once at the end.
void addOuter(std::vector<double> &out, const std::vector<double> &v, double scale)
{
    const size_t n = v.size();
    for (size_t a = 0; a < n; ++a) {
        const double va = scale * v[a];
        if (va == 0.0)
            continue;
        double *row = &out[a * n];
        for (size_t b = a; b < n; ++b)
            row[b] += va * v[b];
    }
}

void addScores(std::vector<double> &gradient, std::vector<double> &bhhh, const std::vector<double> &score,
               double weight, unsigned needs)
{
    for (size_t a = 0; a < score.size(); ++a)
        gradient[a] += weight * score[a];
    if (needs & NeedBhhh)
        addOuter(bhhh, score, weight * weight);
}

void mirrorUpper(Eigen::MatrixXd &m)
{
    m.triangularView<Eigen::StrictlyLower>() = m.transpose().triangularView<Eigen::StrictlyLower>();
}

} // namespace

// ln P_n(i) = V_i - ln sum_j exp(V_j); its gradient is x_i - xbar with xbar = sum_j P_j x_j and its
// Hessian -sum_j P_j (x_j - xbar)(x_j - xbar)' = -(sum_j P_j x_j x_j' - xbar xbar'). The terms of an
// alternative are summed per parameter first (x_j), so that the work per row grows with the terms
// and the square of the parameters, never with the square of the terms.
void Likelihood::mnlBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const
{
    const size_t alternatives = terms_.size();
    const size_t P = size_t(p.size());
    std::vector<double> utility(alternatives), probability(alternatives), xbar(P), score(P);
    std::vector<std::vector<double>> x(alternatives); // x_j over the distinct parameters of j
    for (size_t j = 0; j < alternatives; ++j)
        x[j].resize(distinct_[j].size());
    for (size_t n = begin; n < end; ++n) {
        double largest = minusInfinity;
        for (size_t j = 0; j < alternatives; ++j) {
            if (!sample_.available[j][n])
                continue;
            std::fill(x[j].begin(), x[j].end(), 0.0);
            for (const Term &term : terms_[j])
                x[j][term.slot] += term.values[n];
            double v = 0.0;
            for (size_t s = 0; s < x[j].size(); ++s)
                v += p[Eigen::Index(distinct_[j][s])] * x[j][s];
            utility[j] = v;
            largest = std::max(largest, v);
        }
        double sum = 0.0;
        for (size_t j = 0; j < alternatives; ++j) {
            probability[j] = sample_.available[j][n] ? std::exp(utility[j] - largest) : 0.0;
            sum += probability[j];
        }
        const size_t chosen = size_t(sample_.chosen[n]);
        const double weight = sample_.weightOf(n);
        out.logLikelihood += weight * (utility[chosen] - largest - std::log(sum));
        if (!(needs & (NeedGradient | NeedHessian | NeedBhhh)))
            continue;

        std::fill(xbar.begin(), xbar.end(), 0.0);
        for (size_t j = 0; j < alternatives; ++j) {
            probability[j] /= sum;
            if (probability[j] == 0.0)
                continue;
            for (size_t s = 0; s < x[j].size(); ++s)
                xbar[distinct_[j][s]] += probability[j] * x[j][s];
        }
        for (size_t a = 0; a < P; ++a)
            score[a] = -xbar[a];
        for (size_t s = 0; s < x[chosen].size(); ++s)
            score[distinct_[chosen][s]] += x[chosen][s];
        addScores(out.gradient, out.bhhh, score, weight, needs);

        if (needs & NeedHessian) {
            for (size_t j = 0; j < alternatives; ++j) {
                const double scale = -weight * probability[j];
                if (scale == 0.0)
                    continue;
                const std::vector<size_t> &parameters = distinct_[j];
                for (size_t a = 0; a < parameters.size(); ++a) {
                    const double xa = scale * x[j][a];
                    const size_t pa = parameters[a];
                    out.hessian[pa * P + pa] += xa * x[j][a];
                    for (size_t b = a + 1; b < parameters.size(); ++b) {
                        const size_t pb = parameters[b];
                        out.hessian[std::min(pa, pb) * P + std::max(pa, pb)] += xa * x[j][b];
                    }
                }
            }
            addOuter(out.hessian, xbar, weight);
        }
    }
}

// Any utilities: per block of lanes, the raw utilities U_j (linear terms, then the program) and the
// scale s of each row, V_j = s U_j; the kernel gives ln P and d ln P / d V_j, and the chain rule
// d ln P / d p = sum_j d ln P / d V_j (s dU_j / dp) + [p = s] sum_j d ln P / d V_j U_j, each row's
// score a row of one matrix of lanes by parameters. Each line below runs over a block of lanes.
void Likelihood::generalBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const
{
    using Lanes = Eigen::Map<Eigen::ArrayXd>;
    using ConstLanes = Eigen::Map<const Eigen::ArrayXd>;
    constexpr size_t lanes = ProgramRun::lanes;
    const size_t alternatives = terms_.size();
    const bool derivatives = needs & (NeedGradient | NeedBhhh);
    const bool scaled = !sample_.scaleParameter.empty();
    ChoiceKernel kernel(model_);
    kernel.setParameters(p);
    std::optional<ProgramRun> run;
    if (!model_.program.empty())
        run.emplace(model_.program, programInputs_, &programData_);
    std::vector<double> raw(alternatives * lanes), utility(alternatives * lanes), available(alternatives * lanes),
        dUtility(alternatives * lanes), seeds(alternatives * lanes), programSeeds(model_.program.outputs.size() * lanes);
    const Eigen::Index width = Eigen::Index(lanes);
    Eigen::ArrayXd scale = Eigen::ArrayXd::Ones(width), logP(width), weights = Eigen::ArrayXd::Ones(width), dScale(width);
    Eigen::MatrixXd scores(width, p.size());
    for (size_t first = begin; first < end; first += lanes) {
        const size_t count = std::min(lanes, end - first);
        const Eigen::Index n = Eigen::Index(count);
        const auto lanesOf = [&](std::vector<double> &values, size_t j) { return Lanes(values.data() + j * lanes, n); };
        if (run)
            run->forward(p, first, count);
        if (scaled)
            for (size_t l = 0; l < count; ++l)
                scale[Eigen::Index(l)] = p[sample_.scaleParameter[first + l]];
        if (!sample_.weights.empty())
            weights.head(n) = ConstLanes(sample_.weights.data() + first, n);
        for (size_t j = 0; j < alternatives; ++j) {
            Lanes u = lanesOf(raw, j);
            u.setZero();
            for (const Term &term : terms_[j])
                u += p[term.parameter] * ConstLanes(term.values + first, n);
            if (const int k = model_.alternatives[j].generalized; k >= 0)
                u += ConstLanes(run->output(size_t(k)), n);
            const std::uint8_t *flags = sample_.available[j].data() + first;
            for (size_t l = 0; l < count; ++l) {
                available[j * lanes + l] = flags[l];
                utility[j * lanes + l] = flags[l] ? scale[Eigen::Index(l)] * u[Eigen::Index(l)] : minusInfinity;
            }
        }
        if (derivatives)
            scores.setZero();
        const ObservationBlock observations{utility.data(), available.data(), sample_.chosen.data() + first, lanes, count};
        kernel.logProbabilities(observations, logP.data(), derivatives ? dUtility.data() : nullptr, scores);
        out.logLikelihood += (weights.head(n) * logP.head(n)).sum();
        if (!derivatives)
            continue;
        dScale.head(n).setZero();
        for (size_t j = 0; j < alternatives; ++j) {
            const Lanes d = lanesOf(dUtility, j);
            lanesOf(seeds, j) = scale.head(n) * d;
            // Where the alternative is not available its variables may be anything, infinite too.
            dScale.head(n) += (lanesOf(available, j) != 0.0).select(d * lanesOf(raw, j), 0.0);
            const Lanes seed = lanesOf(seeds, j);
            for (const Term &term : terms_[j])
                scores.col(term.parameter).head(n).array() += (seed != 0.0).select(seed * ConstLanes(term.values + first, n), 0.0);
        }
        if (scaled)
            for (size_t l = 0; l < count; ++l)
                scores(Eigen::Index(l), sample_.scaleParameter[first + l]) += dScale[Eigen::Index(l)];
        if (run) {
            for (size_t j = 0; j < alternatives; ++j)
                if (const int k = model_.alternatives[j].generalized; k >= 0)
                    std::copy_n(&seeds[j * lanes], count, &programSeeds[size_t(k) * lanes]);
            run->reverse(programSeeds.data(), count, scores);
        }
        const auto block = scores.topRows(n);
        const auto w = weights.head(n).matrix();
        Eigen::Map<Eigen::VectorXd>(out.gradient.data(), p.size()) += block.transpose() * w;
        if (needs & NeedBhhh) {
            const Eigen::MatrixXd weighted = w.asDiagonal() * block;
            Eigen::Map<Eigen::MatrixXd>(out.bhhh.data(), p.size(), p.size()).selfadjointView<Eigen::Lower>().rankUpdate(
                weighted.transpose());
        }
    }
}

LikelihoodValue Likelihood::evaluate(const Eigen::VectorXd &p, unsigned needs) const
{
    const size_t P = size_t(p.size());
    if (!hasAnalyticHessian())
        needs &= ~unsigned(NeedHessian);
    Partial prototype;
    if (needs & (NeedGradient | NeedBhhh | NeedHessian))
        prototype.gradient.assign(P, 0.0);
    if (needs & NeedHessian)
        prototype.hessian.assign(P * P, 0.0);
    if (needs & NeedBhhh)
        prototype.bhhh.assign(P * P, 0.0);

    const auto partials = runBlocks(sample_.size, threads_, prototype, [&](Partial &out, size_t begin, size_t end) {
        if (model_.simpleLogit())
            mnlBlock(out, p, needs, begin, end);
        else
            generalBlock(out, p, needs, begin, end);
    });

    LikelihoodValue value;
    value.gradient = Eigen::VectorXd::Zero(Eigen::Index(P));
    if (needs & NeedHessian)
        value.hessian = Eigen::MatrixXd::Zero(Eigen::Index(P), Eigen::Index(P));
    if (needs & NeedBhhh)
        value.bhhh = Eigen::MatrixXd::Zero(Eigen::Index(P), Eigen::Index(P));
    for (const Partial &partial : partials) {
        value.logLikelihood += partial.logLikelihood;
        for (size_t a = 0; a < partial.gradient.size(); ++a)
            value.gradient[Eigen::Index(a)] += partial.gradient[a];
        if (needs & NeedHessian)
            value.hessian += Eigen::Map<const Eigen::MatrixXd>(partial.hessian.data(), Eigen::Index(P), Eigen::Index(P));
        if (needs & NeedBhhh)
            value.bhhh += Eigen::Map<const Eigen::MatrixXd>(partial.bhhh.data(), Eigen::Index(P), Eigen::Index(P));
    }
    // The blocks filled the upper triangle of each row-major matrix, which Eigen's column-major
    // view sees as the lower one (the general path fills that lower one directly).
    if (needs & NeedHessian) {
        value.hessian.transposeInPlace();
        mirrorUpper(value.hessian);
    }
    if (needs & NeedBhhh) {
        value.bhhh.transposeInPlace();
        mirrorUpper(value.bhhh);
    }
    return value;
}

} // namespace engine
