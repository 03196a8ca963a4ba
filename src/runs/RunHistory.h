#pragma once

#include "ReportFigures.h"
#include "RunInfo.h"

#include <QList>
#include <QString>

// One kept run as the runs page lists it.
struct RunSummary {
    QString folder;
    RunInfo info;
    // Read from the record's copy of the report; not readable when the
    // run left none.
    ReportFigures figures;

    // The report's full name in the record, empty when there is none.
    QString reportPath() const;
    // "Converged", "stopped", ... and, for a report that cannot be read, so.
    QString outcomeDescription() const;
};

// The runs kept in a project directory, of every model there (each in its
// own runs folder), newest first.
QList<RunSummary> listRuns(const QString &projectDirectory);
// One record folder; an unreadable run.txt leaves the run failed.
RunSummary readRun(const QString &folder);
