#pragma once

#include <QString>

struct ReportFigures;

// How a run ended, as the runs page names it.
enum class RunOutcome { Running, Converged, NotConverged, NotIdentified, Failed, Stopped };

// "converged", "not converged", "not identified", "failed", "stopped",
// "running" (a record still being written, or left by a program that ended
// during the run).
QString outcomeText(RunOutcome outcome);
// Anything else reads as failed.
RunOutcome outcomeFromText(const QString &text);

// A run that ended by itself and left a report: what the report says.
RunOutcome outcomeOfReport(const ReportFigures &report);
