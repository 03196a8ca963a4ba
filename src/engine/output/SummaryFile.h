#pragma once
// summary.html: one table row per run, appended, the table's head written with the first row.

#include <string>

namespace engine {

struct SummaryRow {
    std::string time, model, report, logLikelihood, adjustedRhoSquare, observations, runTime, exclusion;
};

inline const std::string summaryFileName = "summary.html";

void appendSummaryRow(const std::string &path, const SummaryRow &row);

} // namespace engine
