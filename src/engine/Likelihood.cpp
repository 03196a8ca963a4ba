#include "Likelihood.h"

#include "ParallelBlocks.h"

#include <cmath>
#include <limits>

namespace engine {

struct Likelihood::Partial {
    double logLikelihood = 0.0;
    std::vector<double> gradient, hessian, bhhh;
};

Likelihood::Likelihood(const ChoiceModel &model, const Sample &sample, int threads)
    : model_(model), sample_(sample), threads_(workerThreads(threads))
{
    for (const Alternative &alternative : model.alternatives) {
        std::vector<Term> terms;
        for (const UtilityTermRef &term : alternative.terms)
            terms.push_back({term.parameter, sample.variables[size_t(term.variable)]->data()});
        terms_.push_back(std::move(terms));
    }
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
// Hessian -sum_j P_j (x_j - xbar)(x_j - xbar)' = -(sum_j P_j x_j x_j' - xbar xbar').
void Likelihood::mnlBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const
{
    const size_t alternatives = terms_.size();
    const size_t P = size_t(p.size());
    std::vector<double> utility(alternatives), probability(alternatives), xbar(P), score(P);
    for (size_t n = begin; n < end; ++n) {
        double largest = minusInfinity;
        for (size_t j = 0; j < alternatives; ++j) {
            if (!sample_.available[j][n])
                continue;
            double v = 0.0;
            for (const Term &term : terms_[j])
                v += p[term.parameter] * term.values[n];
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
            for (const Term &term : terms_[j])
                xbar[size_t(term.parameter)] += probability[j] * term.values[n];
        }
        for (size_t a = 0; a < P; ++a)
            score[a] = -xbar[a];
        for (const Term &term : terms_[chosen])
            score[size_t(term.parameter)] += term.values[n];
        addScores(out.gradient, out.bhhh, score, weight, needs);

        if (needs & NeedHessian) {
            for (size_t j = 0; j < alternatives; ++j) {
                const double scale = -weight * probability[j];
                if (scale == 0.0)
                    continue;
                const std::vector<Term> &terms = terms_[j];
                for (size_t a = 0; a < terms.size(); ++a) {
                    const double xa = scale * terms[a].values[n];
                    const size_t pa = size_t(terms[a].parameter);
                    out.hessian[pa * P + pa] += xa * terms[a].values[n];
                    for (size_t b = a + 1; b < terms.size(); ++b) {
                        const size_t pb = size_t(terms[b].parameter);
                        // Both orders of the pair land in the upper triangle; on the diagonal twice.
                        const double product = xa * terms[b].values[n];
                        if (pa == pb)
                            out.hessian[pa * P + pa] += 2.0 * product;
                        else
                            out.hessian[std::min(pa, pb) * P + std::max(pa, pb)] += product;
                    }
                }
            }
            addOuter(out.hessian, xbar, weight);
        }
    }
}

// Nested logit with nest coefficients mu_m and root mu. With I_m = ln sum_{j in m} exp(mu_m V_j),
// q_j = exp(mu_m V_j - I_m), A_m = (mu / mu_m) I_m and Q_m = exp(A_m - ln sum_l exp A_l):
//   ln P(i in k) = mu_k V_i + (mu / mu_k - 1) I_k - ln sum_l exp A_l.
// Derivatives, with xbar_l = sum_{j in l} q_j x_j and Vbar_l = sum_{j in l} q_j V_j:
//   d/d beta = mu_k x_i + (mu - mu_k) xbar_k - mu sum_l Q_l xbar_l
//   d/d mu_l = [l = k] (V_i - mu / mu_k^2 I_k + (mu / mu_k - 1) Vbar_k) - Q_l (-mu / mu_l^2 I_l + mu / mu_l Vbar_l)
//   d/d mu   = I_k / mu_k - sum_l Q_l I_l / mu_l
void Likelihood::nlBlock(Partial &out, const Eigen::VectorXd &p, unsigned needs, size_t begin, size_t end) const
{
    const size_t alternatives = terms_.size();
    const size_t nests = model_.nests.size();
    const size_t P = size_t(p.size());
    const double mu = p[model_.mu];
    std::vector<double> muOf(nests), inclusive(nests), vbar(nests), weightOfNest(nests), utility(alternatives),
        conditional(alternatives), score(P);
    std::vector<std::vector<double>> xbar(nests, std::vector<double>(P));
    for (size_t m = 0; m < nests; ++m)
        muOf[m] = p[model_.nests[m].parameter];

    for (size_t n = begin; n < end; ++n) {
        for (size_t j = 0; j < alternatives; ++j) {
            double v = 0.0;
            if (sample_.available[j][n])
                for (const Term &term : terms_[j])
                    v += p[term.parameter] * term.values[n];
            utility[j] = v;
        }
        double largestA = minusInfinity;
        for (size_t m = 0; m < nests; ++m) {
            double largest = minusInfinity;
            for (int j : model_.nests[m].alternatives)
                if (sample_.available[size_t(j)][n])
                    largest = std::max(largest, muOf[m] * utility[size_t(j)]);
            if (largest == minusInfinity) {
                inclusive[m] = minusInfinity; // no member available: the nest drops out
                continue;
            }
            double sum = 0.0;
            for (int j : model_.nests[m].alternatives)
                if (sample_.available[size_t(j)][n])
                    sum += conditional[size_t(j)] = std::exp(muOf[m] * utility[size_t(j)] - largest);
            inclusive[m] = largest + std::log(sum);
            for (int j : model_.nests[m].alternatives)
                if (sample_.available[size_t(j)][n])
                    conditional[size_t(j)] /= sum;
            largestA = std::max(largestA, mu / muOf[m] * inclusive[m]);
        }
        double sumA = 0.0;
        for (size_t m = 0; m < nests; ++m)
            sumA += weightOfNest[m] = inclusive[m] == minusInfinity ? 0.0 : std::exp(mu / muOf[m] * inclusive[m] - largestA);
        const double logSumA = largestA + std::log(sumA);

        const size_t chosen = size_t(sample_.chosen[n]);
        const size_t k = size_t(model_.alternatives[chosen].nest);
        const double weight = sample_.weightOf(n);
        out.logLikelihood += weight * (muOf[k] * utility[chosen] + (mu / muOf[k] - 1.0) * inclusive[k] - logSumA);
        if (!(needs & (NeedGradient | NeedBhhh)))
            continue;

        for (size_t m = 0; m < nests; ++m) {
            weightOfNest[m] /= sumA;
            std::fill(xbar[m].begin(), xbar[m].end(), 0.0);
            vbar[m] = 0.0;
            if (inclusive[m] == minusInfinity)
                continue;
            for (int j : model_.nests[m].alternatives) {
                if (!sample_.available[size_t(j)][n])
                    continue;
                const double q = conditional[size_t(j)];
                vbar[m] += q * utility[size_t(j)];
                for (const Term &term : terms_[size_t(j)])
                    xbar[m][size_t(term.parameter)] += q * term.values[n];
            }
        }
        std::fill(score.begin(), score.end(), 0.0);
        for (const Term &term : terms_[chosen])
            score[size_t(term.parameter)] += muOf[k] * term.values[n];
        for (size_t a = 0; a < P; ++a)
            score[a] += (mu - muOf[k]) * xbar[k][a];
        for (size_t m = 0; m < nests; ++m)
            for (size_t a = 0; a < P; ++a)
                score[a] -= mu * weightOfNest[m] * xbar[m][a];
        // xbar holds beta entries only; the nest and root entries follow.
        for (size_t m = 0; m < nests; ++m) {
            if (inclusive[m] == minusInfinity)
                continue;
            double d = -weightOfNest[m] * (-mu / (muOf[m] * muOf[m]) * inclusive[m] + mu / muOf[m] * vbar[m]);
            if (m == k)
                d += utility[chosen] - mu / (muOf[k] * muOf[k]) * inclusive[k] + (mu / muOf[k] - 1.0) * vbar[k];
            score[size_t(model_.nests[m].parameter)] += d;
        }
        double dMu = inclusive[k] / muOf[k];
        for (size_t m = 0; m < nests; ++m)
            if (inclusive[m] != minusInfinity)
                dMu -= weightOfNest[m] * inclusive[m] / muOf[m];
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
            nlBlock(out, p, needs, begin, end);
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
