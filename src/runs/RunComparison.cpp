#include "RunComparison.h"

#include "RunHistory.h"

#include <unsupported/Eigen/SpecialFunctions>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QSet<QString> estimatedNames(const ReportFigures &figures)
{
    QSet<QString> names;
    for (const ReportParameter &parameter : figures.estimatedOnly())
        names.insert(parameter.name);
    return names;
}

bool sameData(const RunSummary &a, const RunSummary &b)
{
    if (!a.info.dataChecksum.isEmpty() && !b.info.dataChecksum.isEmpty())
        return a.info.dataChecksum == b.info.dataChecksum
               && a.figures.observations == b.figures.observations;
    return false;
}

LikelihoodRatioTest notApplicable(const QString &reason)
{
    LikelihoodRatioTest test;
    test.reason = QStringLiteral("The likelihood-ratio test does not apply: ") + reason;
    return test;
}

} // namespace

double ComparedParameter::difference() const
{
    if (!first || !second)
        return ReportParameter::kMissing;
    return second->value - first->value;
}

double chiSquareUpperTail(double x, int degreesOfFreedom)
{
    if (degreesOfFreedom <= 0 || std::isnan(x))
        return ReportParameter::kMissing;
    if (x <= 0)
        return 1.0;
    return Eigen::numext::igammac(degreesOfFreedom / 2.0, x / 2.0);
}

LikelihoodRatioTest likelihoodRatioTest(const RunSummary &first, const RunSummary &second)
{
    if (!first.figures.readable || !second.figures.readable)
        return notApplicable(QStringLiteral("a report could not be read."));
    if (!sameData(first, second))
        return notApplicable(QStringLiteral("the two runs are not on the same data."));
    const QSet<QString> a = estimatedNames(first.figures);
    const QSet<QString> b = estimatedNames(second.figures);
    if (a == b)
        return notApplicable(QStringLiteral("both models estimate the same parameters."));
    LikelihoodRatioTest test;
    if (b.contains(a))
        test.restricted = 0;
    else if (a.contains(b))
        test.restricted = 1;
    else
        return notApplicable(QStringLiteral("neither model's parameters are a subset of the other's."));
    const RunSummary &small = test.restricted == 0 ? first : second;
    const RunSummary &large = test.restricted == 0 ? second : first;
    test.applies = true;
    test.degreesOfFreedom = int((test.restricted == 0 ? b : a).size() - (test.restricted == 0 ? a : b).size());
    test.statistic = 2.0 * (large.figures.finalLogLikelihood - small.figures.finalLogLikelihood);
    test.pValue = chiSquareUpperTail(test.statistic, test.degreesOfFreedom);
    return test;
}

RunComparison compareRuns(const RunSummary &first, const RunSummary &second)
{
    RunComparison comparison;
    for (const ReportParameter &parameter : first.figures.parameters)
        comparison.parameters.append({parameter.name, parameter, std::nullopt});
    for (const ReportParameter &parameter : second.figures.parameters) {
        auto same = std::find_if(comparison.parameters.begin(), comparison.parameters.end(),
                                 [&](const ComparedParameter &row) { return row.name == parameter.name; });
        if (same != comparison.parameters.end())
            same->second = parameter;
        else
            comparison.parameters.append({parameter.name, std::nullopt, parameter});
    }
    comparison.test = likelihoodRatioTest(first, second);
    return comparison;
}
