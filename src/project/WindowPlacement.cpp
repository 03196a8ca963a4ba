#include "WindowPlacement.h"

#include <algorithm>

namespace {

// One axis: the outer extent within the area's, at least one pixel of
// client, and the start where the whole outer extent fits.
struct Span {
    qint64 start;
    qint64 client;
};

Span fitted(qint64 start, qint64 client, qint64 frameBefore, qint64 frameAfter, qint64 areaStart,
            qint64 areaLength)
{
    const qint64 room = std::max<qint64>(areaLength - frameBefore - frameAfter, 1);
    client = std::clamp<qint64>(client, 1, room);
    const qint64 outer = client + frameBefore + frameAfter;
    start =
        std::clamp<qint64>(start, areaStart, std::max(areaStart, areaStart + areaLength - outer));
    return {start, client};
}

} // namespace

QRect fittedWindowBounds(int left, int top, int width, int height, const QRect &available,
                         const QMargins &frame)
{
    const Span x =
        fitted(left, width, frame.left(), frame.right(), available.x(), available.width());
    const Span y =
        fitted(top, height, frame.top(), frame.bottom(), available.y(), available.height());
    return QRect(int(x.start), int(y.start), int(x.client), int(y.client));
}
