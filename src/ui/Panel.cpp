#include "Panel.h"

#include "DockLayout.h"

#include <QColor>
#include <QPainter>
#include <qdrawutil.h>

Panel::Panel(QWidget *parent) : QWidget(parent), dock_(new DockLayout(this)) {}

void Panel::setColor(const QColor &color)
{
    QPalette colored = palette();
    colored.setColor(QPalette::Window, color);
    setPalette(colored);
    setAutoFillBackground(true);
}

void Panel::setRaisedBevel(bool raised)
{
    raised_ = raised;
    const int inset = raised ? 1 : 0;
    dock_->setContentsMargins(inset, inset, inset, inset);
    update();
}

void Panel::paintEvent(QPaintEvent *)
{
    if (!raised_)
        return;
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
}
