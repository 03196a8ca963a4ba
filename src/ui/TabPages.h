#pragma once

#include "estimation/EstimationRun.h"

class QTabWidget;

// The output pages of the estimation run as the pages of a tab widget.
class TabPages : public OutputPages {
public:
    explicit TabPages(QTabWidget &tabs) : tabs_(tabs) {}

    void bringToFront(int page) override;

private:
    QTabWidget &tabs_;
};
