#pragma once

#include <QString>
#include <memory>
#include <optional>

class QWidget;

// One key as the user presses it.
struct CaretKey {
    QString name;
    unsigned long keySym; // X key symbol
    bool control = false;
};

// Presses keys through the X server, as a keyboard does, and watches a
// widget's pixels on the screen for what they bring. Only on the xcb
// platform; elsewhere create() gives nothing.
class ScreenKeys {
public:
    static std::unique_ptr<ScreenKeys> create(QWidget &watched);
    ~ScreenKeys();

    // Milliseconds from the key going down at the X server to the last
    // change it makes to the watched pixels; empty when nothing changed.
    // The key goes up at once, as in typing.
    std::optional<double> press(const CaretKey &key);
    // Runs the event loop until the watched pixels stay still.
    void settle();

private:
    struct X;
    explicit ScreenKeys(std::unique_ptr<X> x, QWidget &watched);
    QByteArray capture() const;

    std::unique_ptr<X> x_;
    QWidget &watched_;
};
