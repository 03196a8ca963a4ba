#pragma once
// Written by hand: Qt's box layouts cannot dock children to a side in the
// order they were added, each at a fixed pixel extent, the rest to the client.

#include <QLayout>
#include <QList>
#include <QRect>

// Hands out a widget's area to docked children, one after the other in the
// order they were added: each takes its extent from the side it is docked
// to, out of what the ones before it left. Top and bottom items keep their
// height and get the full width left, left and right items keep their width
// and get the full height left, and client items fill what remains. A hidden
// widget takes no room.
class DockLayout : public QLayout {
    Q_OBJECT

public:
    enum class Dock { Top, Bottom, Left, Right, Client };

    explicit DockLayout(QWidget *parent);
    ~DockLayout() override;

    // extent: the height of a top or bottom item, the width of a left or
    // right one; client items have none. around: empty space kept on every
    // side of the widget, outside its extent.
    void addWidget(QWidget *widget, Dock dock, int extent, int around = 0);

    void setExtent(QWidget *widget, int extent);
    int extent(QWidget *widget) const;

    // The area the last pass left for client items.
    QRect clientRect() const { return clientRect_; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    struct Entry {
        QLayoutItem *item;
        Dock dock;
        int extent;
        int around;
    };

    static void place(const Entry &entry, const QRect &rect);
    const Entry *find(const QWidget *widget) const;

    QList<Entry> entries_;
    // The last area laid out; QLayout forgets its own on every invalidation.
    QRect area_;
    QRect clientRect_;
};
