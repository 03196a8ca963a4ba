#include "RunOutcome.h"

#include "ReportFigures.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<RunOutcome, const char *>, 6> kTexts = {{
    {RunOutcome::Running, "running"},
    {RunOutcome::Converged, "converged"},
    {RunOutcome::NotConverged, "not converged"},
    {RunOutcome::NotIdentified, "not identified"},
    {RunOutcome::Failed, "failed"},
    {RunOutcome::Stopped, "stopped"},
}};

} // namespace

QString outcomeText(RunOutcome outcome)
{
    for (const auto &[value, text] : kTexts) {
        if (value == outcome)
            return QLatin1String(text);
    }
    return QStringLiteral("failed");
}

RunOutcome outcomeFromText(const QString &text)
{
    for (const auto &[value, name] : kTexts) {
        if (text == QLatin1String(name))
            return value;
    }
    return RunOutcome::Failed;
}

RunOutcome outcomeOfReport(const ReportFigures &report)
{
    if (report.unidentified)
        return RunOutcome::NotIdentified;
    if (report.diagnostic.isEmpty())
        return RunOutcome::Failed;
    // Biogeme's optimizers all say "Convergence reached" when they stop on
    // their tolerance; every other diagnostic is a stop short of it.
    if (report.diagnostic.contains(QLatin1String("Convergence reached"), Qt::CaseInsensitive)
        && !report.diagnostic.contains(QLatin1String("not converged"), Qt::CaseInsensitive))
        return RunOutcome::Converged;
    return RunOutcome::NotConverged;
}
