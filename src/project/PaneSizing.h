#pragma once

// The main window's resize rules for its two splitter-sized panes: each
// stays at least 20 pixels and leaves the window some room beside it.
// Window measures are the client area's; a result never goes below 0.

// The data pane's height (Panel1) in a window windowHeight high: at most
// windowHeight - 75, room for the toolbar strip, a splitter and the status bar.
int fittedDataPaneHeight(int paneHeight, int windowHeight);

// The left pages' width (PageControl1) in a window windowWidth wide: at most
// windowWidth - 20.
int fittedLeftPagesWidth(int paneWidth, int windowWidth);
