#include "Likelihood.h"

#include "ParallelBlocks.h"

#include <cmath>
#include <cstdint>
#include <limits>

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
    nestsOf_.resize(model.alternatives.size());
    for (size_t m = 0; m < model.nests.size(); ++m)
        for (size_t k = 0; k < model.nests[m].members.size(); ++k)
            nestsOf_[size_t(model.nests[m].members[k].alternative)].push_back({m, k});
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

// Nested and cross-nested logit, G(y) = sum_m (sum_j (a_jm y_j)^mu_m)^(mu / mu_m), nested logit
// being the case of weights a_jm = 1 with each alternative in one nest. With
// e_jm = mu_m (ln a_jm + V_j), I_m = ln sum_j exp e_jm, q_jm = exp(e_jm - I_m), A_m = (mu / mu_m) I_m,
// Q_m = exp(A_m - ln sum_l exp A_l), and T_m = e_im + (mu / mu_m - 1) I_m over the nests m of i,
//   ln P(i) = ln sum_m exp T_m - ln sum_l exp A_l.
// With w_m = exp(T_m - ln sum exp T), xbar_m = sum_j q_jm x_j, u_jm = ln a_jm + V_j, ubar_m = sum_j q_jm u_jm:
//   d/d beta  = sum_m w_m (mu_m x_i + (mu - mu_m) xbar_m) - mu sum_l Q_l xbar_l
//   d/d mu_m  = w_m (u_im - mu / mu_m^2 I_m + (mu / mu_m - 1) ubar_m) - Q_m (-mu / mu_m^2 I_m + mu / mu_m ubar_m)
//   d/d mu    = sum_m w_m I_m / mu_m - sum_l Q_l I_l / mu_l
//   d/d a_jm  = w_m ([j = i] mu_m / a_im + (mu / mu_m - 1) q_jm mu_m / a_jm) - Q_m mu q_jm / a_jm
void Likelihood::gevBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const
{
    const size_t alternatives = terms_.size();
    const size_t nests = model_.nests.size();
    const size_t P = size_t(p.size());
    const double mu = p[model_.mu];
    std::vector<double> muOf(nests), inclusive(nests), ubar(nests), rootWeight(nests), inNest(nests), utility(alternatives),
        score(P);
    std::vector<std::vector<double>> exponent(nests), conditional(nests), logWeight(nests), xbar(nests, std::vector<double>(P));
    for (size_t m = 0; m < nests; ++m) {
        muOf[m] = p[model_.nests[m].parameter];
        const size_t members = model_.nests[m].members.size();
        exponent[m].resize(members);
        conditional[m].resize(members);
        logWeight[m].resize(members);
        for (size_t k = 0; k < members; ++k) {
            const int alpha = model_.nests[m].members[k].alpha;
            logWeight[m][k] = alpha < 0 ? 0.0 : std::log(p[alpha]);
        }
    }

    for (size_t n = begin; n < end; ++n) {
        for (size_t j = 0; j < alternatives; ++j) {
            double v = 0.0;
            if (sample_.available[j][n])
                for (const Term &term : terms_[j])
                    v += p[term.parameter] * term.values[n];
            utility[j] = v;
        }
        // A member counts where it is available and its weight positive; a nest with none drops out.
        double largestA = minusInfinity;
        for (size_t m = 0; m < nests; ++m) {
            const std::vector<NestMember> &members = model_.nests[m].members;
            double largest = minusInfinity;
            for (size_t k = 0; k < members.size(); ++k) {
                const size_t j = size_t(members[k].alternative);
                exponent[m][k] = sample_.available[j][n] ? muOf[m] * (logWeight[m][k] + utility[j]) : minusInfinity;
                largest = std::max(largest, exponent[m][k]);
            }
            if (largest == minusInfinity) {
                inclusive[m] = minusInfinity;
                continue;
            }
            double sum = 0.0;
            for (size_t k = 0; k < members.size(); ++k)
                sum += conditional[m][k] = std::exp(exponent[m][k] - largest);
            inclusive[m] = largest + std::log(sum);
            for (size_t k = 0; k < members.size(); ++k)
                conditional[m][k] /= sum;
            largestA = std::max(largestA, mu / muOf[m] * inclusive[m]);
        }
        double sumA = 0.0;
        for (size_t m = 0; m < nests; ++m)
            sumA += rootWeight[m] = inclusive[m] == minusInfinity ? 0.0 : std::exp(mu / muOf[m] * inclusive[m] - largestA);
        const double logSumA = largestA + std::log(sumA);

        const size_t chosen = size_t(sample_.chosen[n]);
        double largestT = minusInfinity;
        for (const auto &[m, k] : nestsOf_[chosen]) {
            const double t = exponent[m][k] + (mu / muOf[m] - 1.0) * inclusive[m];
            inNest[m] = t;
            largestT = std::max(largestT, t);
        }
        double sumT = 0.0;
        for (const auto &[m, k] : nestsOf_[chosen])
            sumT += inNest[m] = largestT == minusInfinity ? 0.0 : std::exp(inNest[m] - largestT);
        const double weight = sample_.weightOf(n);
        out.logLikelihood += weight * (largestT + std::log(sumT) - logSumA);
        if (!(needs & (NeedGradient | NeedBhhh)))
            continue;

        for (size_t m = 0; m < nests; ++m) {
            rootWeight[m] /= sumA;
            std::fill(xbar[m].begin(), xbar[m].end(), 0.0);
            ubar[m] = 0.0;
            if (inclusive[m] == minusInfinity)
                continue;
            const std::vector<NestMember> &members = model_.nests[m].members;
            for (size_t k = 0; k < members.size(); ++k) {
                const double q = conditional[m][k];
                if (q == 0.0)
                    continue;
                const size_t j = size_t(members[k].alternative);
                ubar[m] += q * (logWeight[m][k] + utility[j]);
                for (const Term &term : terms_[j])
                    xbar[m][size_t(term.parameter)] += q * term.values[n];
            }
        }
        std::fill(score.begin(), score.end(), 0.0);
        double dMu = 0.0;
        for (const auto &[m, k] : nestsOf_[chosen]) {
            const double w = inNest[m] / sumT;
            if (w == 0.0)
                continue;
            for (const Term &term : terms_[chosen])
                score[size_t(term.parameter)] += w * muOf[m] * term.values[n];
            for (size_t a = 0; a < P; ++a)
                score[a] += w * (mu - muOf[m]) * xbar[m][a];
            score[size_t(model_.nests[m].parameter)]
                += w * (logWeight[m][k] + utility[chosen] - mu / (muOf[m] * muOf[m]) * inclusive[m]
                        + (mu / muOf[m] - 1.0) * ubar[m]);
            dMu += w * inclusive[m] / muOf[m];
            const std::vector<NestMember> &members = model_.nests[m].members;
            for (size_t other = 0; other < members.size(); ++other) {
                if (members[other].alpha < 0 || conditional[m][other] == 0.0)
                    continue;
                const double alpha = p[members[other].alpha];
                double d = (mu / muOf[m] - 1.0) * conditional[m][other] * muOf[m] / alpha;
                if (other == k)
                    d += muOf[m] / alpha;
                score[size_t(members[other].alpha)] += w * d;
            }
        }
        for (size_t m = 0; m < nests; ++m) {
            if (inclusive[m] == minusInfinity)
                continue;
            const double Q = rootWeight[m];
            for (size_t a = 0; a < P; ++a)
                score[a] -= mu * Q * xbar[m][a];
            score[size_t(model_.nests[m].parameter)] -= Q * (-mu / (muOf[m] * muOf[m]) * inclusive[m] + mu / muOf[m] * ubar[m]);
            dMu -= Q * inclusive[m] / muOf[m];
            const std::vector<NestMember> &members = model_.nests[m].members;
            for (size_t k = 0; k < members.size(); ++k)
                if (members[k].alpha >= 0 && conditional[m][k] > 0.0)
                    score[size_t(members[k].alpha)] -= Q * mu * conditional[m][k] / p[members[k].alpha];
        }
        score[size_t(model_.mu)] += dMu;
        addScores(out.gradient, out.bhhh, score, weight, needs);
    }
}

LikelihoodValue Likelihood::evaluate(const Eigen::VectorXd &p, unsigned needs) const
{
    const size_t P = size_t(p.size());
    if (model_.kind != ModelKind::MNL)
        needs &= ~unsigned(NeedHessian);
    Partial prototype;
    if (needs & (NeedGradient | NeedBhhh | NeedHessian))
        prototype.gradient.assign(P, 0.0);
    if (needs & NeedHessian)
        prototype.hessian.assign(P * P, 0.0);
    if (needs & NeedBhhh)
        prototype.bhhh.assign(P * P, 0.0);

    const auto partials = runBlocks(sample_.size, threads_, prototype, [&](Partial &out, size_t begin, size_t end) {
        if (model_.kind == ModelKind::MNL)
            mnlBlock(out, p, needs, begin, end);
        else
            gevBlock(out, p, needs, begin, end);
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
    // view sees as the lower one.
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
