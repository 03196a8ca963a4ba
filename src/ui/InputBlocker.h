#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the user's input away from one window and everything in it while
// it lives, as a modal window over it would, and brings the window in front
// forward when the user tries. Unlike Qt's modality it lets the blocked
// window be closed: the close reaches its close handler.
class InputBlocker : public QObject {
public:
    InputBlocker(QWidget &blocked, QWidget &front);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInBlockedWindow(QObject *object) const;

    QWidget &blocked_;
    QPointer<QWidget> front_;
};
