#pragma once
// Written by hand: QSplitter shares the space among its own children; this
// bar resizes only the pane docked before it, and collapses it when small.

#include "DockLayout.h"

#include <QPoint>
#include <QWidget>

// A draggable bar that resizes the pane docked just before it, on the same
// side, live on every mouse move by the distance dragged. A pane dragged
// below kMinimumPaneSize collapses to kCollapsedSize; dragging back opens it.
class DockSplitter : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumPaneSize = 30;
    static constexpr int kCollapsedSize = 1;

    // paneSide: the side both the pane and this bar are docked to in layout.
    DockSplitter(DockLayout *layout, QWidget *pane, DockLayout::Dock paneSide, QWidget *parent);

    // The pane's size for a wanted one: the collapse rule.
    static int snapped(int wanted);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool dragsVertically() const;
    int draggedDistance(const QPoint &globalPosition) const;
    int roomBeyond() const;

    DockLayout *layout_;
    QWidget *pane_;
    DockLayout::Dock paneSide_;
    bool dragging_ = false;
    QPoint pressPosition_;
    int startExtent_ = 0;
    int maximumExtent_ = 0;
};
