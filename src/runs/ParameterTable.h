#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

struct RunComparison;
struct RunSummary;

// The parameter table as the runs page shows it, cells already as text:
// estimate, robust standard error and t-test (the plain ones where the
// report has no robust figures), for one run or two side by side with
// their difference.
struct ParameterTable {
    QStringList header;
    QList<QStringList> rows;

    QByteArray toCsv() const;
    // A tabular environment, for \input into a paper.
    QByteArray toLatex() const;
};

ParameterTable parameterTable(const RunSummary &run);
ParameterTable parameterTable(const RunComparison &comparison);
