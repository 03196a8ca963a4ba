#include "DockSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

DockSplitter::DockSplitter(DockLayout *layout, QWidget *pane, DockLayout::Dock paneSide,
                           QWidget *parent)
    : QWidget(parent), layout_(layout), pane_(pane), paneSide_(paneSide)
{
    setCursor(dragsVertically() ? Qt::SplitVCursor : Qt::SplitHCursor);
}

int DockSplitter::snapped(int wanted)
{
    return wanted < kMinimumPaneSize ? kCollapsedSize : wanted;
}

void DockSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    pressPosition_ = event->globalPosition().toPoint();
    startExtent_ = layout_->extent(pane_);
    // The pane may take all the room the layout's client items had.
    maximumExtent_ = startExtent_ + roomBeyond();
}

void DockSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int wanted = startExtent_ + draggedDistance(event->globalPosition().toPoint());
    layout_->setExtent(pane_, snapped(qMin(wanted, maximumExtent_)));
}

void DockSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void DockSplitter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
}

bool DockSplitter::dragsVertically() const
{
    return paneSide_ == DockLayout::Dock::Top || paneSide_ == DockLayout::Dock::Bottom;
}

int DockSplitter::draggedDistance(const QPoint &globalPosition) const
{
    const QPoint moved = globalPosition - pressPosition_;
    switch (paneSide_) {
    case DockLayout::Dock::Top:
        return moved.y();
    case DockLayout::Dock::Bottom:
        return -moved.y();
    case DockLayout::Dock::Left:
        return moved.x();
    case DockLayout::Dock::Right:
        return -moved.x();
    case DockLayout::Dock::Client:
        break;
    }
    return 0;
}

int DockSplitter::roomBeyond() const
{
    const QRect room = layout_->clientRect();
    return qMax(0, dragsVertically() ? room.height() : room.width());
}
