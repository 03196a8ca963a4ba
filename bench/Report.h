#pragma once

#include <QTextStream>
#include <optional>
#include <vector>

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

Summary summarize(std::vector<double> samples);

// Everything measured for one data file.
struct SizeFigures {
    int megabytes = 0;
    int runs = 0;
    qint64 fileBytes = 0;
    Summary load, loadFloor;
    Summary save, saveFloor;
    Summary estimate, estimateFloor, engineAlone;
    Summary caretMicroseconds;
    Summary keystrokeMilliseconds;
    std::optional<qint64> peakBytes;
    std::optional<qint64> baselineBytes;
};

// The figures as a table, then each ratio beside its target, the line
// "targets met: K of N", and what the fixed costs are. Returns K == N.
bool printReport(QTextStream &out, const std::vector<SizeFigures> &sizes);
