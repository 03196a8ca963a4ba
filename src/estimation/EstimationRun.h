#pragma once

#include "RunningEngine.h"

class TextPane;

// The output page set: page 0 the report, 1 the log, 2 the sample statistics.
class OutputPages {
public:
    enum Page { Report = 0, Log = 1, Sample = 2 };
    virtual ~OutputPages() = default;
    // An index outside the pages does nothing.
    virtual void bringToFront(int page) = 0;
};

struct EstimationPanes {
    TextPane &data;
    TextPane &model;
    TextPane &parameters;
    TextPane &report;
    TextPane &log;
    TextPane &statistics;
};

// One estimation on the project record Init: writes the inputs into the
// engine directory, runs the engine there, hands it to watch until it has
// ended, shows its outputs and copies the project back. Leaves the engine
// directory as the current directory. Throws AppError at the first failing
// step.
void runEstimation(const EstimationPanes &panes, OutputPages &pages, const EngineWatch &watch);
