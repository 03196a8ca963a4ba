#pragma once

#include <QWidget>

class DockLayout;
class QColor;

// A plain container whose children are docked by a DockLayout, with an
// optional background colour and an optional raised 1-pixel bevel; the
// bevel's pixel is kept free of children.
class Panel : public QWidget {
    Q_OBJECT

public:
    explicit Panel(QWidget *parent);

    DockLayout *dock() const { return dock_; }

    void setColor(const QColor &color);
    void setRaisedBevel(bool raised);
    bool hasRaisedBevel() const { return raised_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DockLayout *dock_;
    bool raised_ = false;
};
