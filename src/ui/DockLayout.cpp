#include "DockLayout.h"

#include <QWidget>
#include <QWidgetItem>

namespace {

QRect shrunk(const QRect &slot, int around)
{
    QRect r = slot.adjusted(around, around, -around, -around);
    if (r.width() < 0)
        r.setWidth(0);
    if (r.height() < 0)
        r.setHeight(0);
    return r;
}

bool isHorizontalBand(DockLayout::Dock dock)
{
    return dock == DockLayout::Dock::Top || dock == DockLayout::Dock::Bottom;
}

} // namespace

DockLayout::DockLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

DockLayout::~DockLayout()
{
    for (const Entry &entry : entries_)
        delete entry.item;
}

void DockLayout::addWidget(QWidget *widget, Dock dock, int extent, int around)
{
    addChildWidget(widget);
    entries_.append({new QWidgetItem(widget), dock, extent, around});
    invalidate();
}

void DockLayout::setExtent(QWidget *widget, int extent)
{
    for (Entry &entry : entries_) {
        if (entry.item->widget() == widget)
            entry.extent = extent;
    }
    invalidate();
    // At once rather than at the next layout request, so a splitter drag
    // resizes its pane while the mouse moves.
    if (area_.isValid())
        setGeometry(area_);
}

int DockLayout::extent(QWidget *widget) const
{
    const Entry *entry = find(widget);
    return entry ? entry->extent : 0;
}

void DockLayout::addItem(QLayoutItem *item)
{
    entries_.append({item, Dock::Client, 0, 0});
    invalidate();
}

QLayoutItem *DockLayout::itemAt(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_.at(index).item : nullptr;
}

QLayoutItem *DockLayout::takeAt(int index)
{
    if (index < 0 || index >= entries_.size())
        return nullptr;
    QLayoutItem *item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

int DockLayout::count() const
{
    return int(entries_.size());
}

void DockLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    area_ = rect;
    QRect left = contentsRect();
    QList<const Entry *> clients;

    for (const Entry &entry : entries_) {
        if (entry.item->isEmpty())
            continue;
        if (entry.dock == Dock::Client) {
            clients.append(&entry);
            continue;
        }
        const int wanted = entry.extent + 2 * entry.around;
        QRect slot = left;
        switch (entry.dock) {
        case Dock::Top:
            slot.setHeight(qMin(wanted, left.height()));
            left.setTop(slot.bottom() + 1);
            break;
        case Dock::Bottom:
            slot.setTop(left.bottom() + 1 - qMin(wanted, left.height()));
            left.setBottom(slot.top() - 1);
            break;
        case Dock::Left:
            slot.setWidth(qMin(wanted, left.width()));
            left.setLeft(slot.right() + 1);
            break;
        case Dock::Right:
            slot.setLeft(left.right() + 1 - qMin(wanted, left.width()));
            left.setRight(slot.left() - 1);
            break;
        case Dock::Client:
            break;
        }
        place(entry, shrunk(slot, entry.around));
    }

    // Client items share whatever the docked ones left, wherever they stand
    // in the list.
    clientRect_ = left;
    for (const Entry *entry : clients)
        place(*entry, shrunk(left, entry->around));
}

QSize DockLayout::sizeHint() const
{
    // Built from the innermost item outward.
    QSize size(0, 0);
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it) {
        if (it->item->isEmpty())
            continue;
        const QSize hint = it->item->sizeHint() + QSize(2 * it->around, 2 * it->around);
        const int span = it->extent + 2 * it->around;
        if (it->dock == Dock::Client)
            size = size.expandedTo(hint);
        else if (isHorizontalBand(it->dock))
            size = QSize(qMax(size.width(), hint.width()), size.height() + span);
        else
            size = QSize(size.width() + span, qMax(size.height(), hint.height()));
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize DockLayout::minimumSize() const
{
    // Nothing is forced on the window: panes simply get less room.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void DockLayout::place(const Entry &entry, const QRect &rect)
{
    // Straight to the widget: a QWidgetItem would bound the rectangle by
    // the widget's size hint and policy, and the docked extent must win.
    if (QWidget *widget = entry.item->widget())
        widget->setGeometry(rect);
    else
        entry.item->setGeometry(rect);
}

const DockLayout::Entry *DockLayout::find(const QWidget *widget) const
{
    for (const Entry &entry : entries_) {
        if (entry.item->widget() == widget)
            return &entry;
    }
    return nullptr;
}
