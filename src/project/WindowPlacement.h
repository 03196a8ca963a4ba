#pragma once

#include <QMargins>
#include <QRect>

// The main window's bounds as WindowLayout takes them (the frame's outer
// corner, the client area's size), kept on the screen area it lands on: a
// window larger than the area, frame included, is reduced to it and one
// that reaches off it is moved back. Works on the stored integers whole, so
// that values near the integer range cannot overflow.
QRect fittedWindowBounds(int left, int top, int width, int height, const QRect &available,
                         const QMargins &frame);
