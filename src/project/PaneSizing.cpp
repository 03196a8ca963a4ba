#include "PaneSizing.h"

#include <algorithm>

namespace {

constexpr int kSmallestPane = 20;
constexpr int kRoomBesideDataPane = 75;
constexpr int kRoomBesideLeftPages = 20;

// A pane below the smallest size grows to it; otherwise a pane larger than
// the room the window leaves it shrinks to that room. The first rule wins,
// so a window too small for both shrinks a pane below the smallest size,
// and the next resize grows it back.
int fitted(int paneSize, int windowSize, int roomBeside)
{
    if (paneSize < kSmallestPane)
        return kSmallestPane;
    const int room = windowSize - roomBeside;
    if (room < paneSize)
        return std::max(0, room);
    return paneSize;
}

} // namespace

int fittedDataPaneHeight(int paneHeight, int windowHeight)
{
    return fitted(paneHeight, windowHeight, kRoomBesideDataPane);
}

int fittedLeftPagesWidth(int paneWidth, int windowWidth)
{
    return fitted(paneWidth, windowWidth, kRoomBesideLeftPages);
}
