#pragma once

#include <QString>

class TextPane;

// The caret's place in a pane as the position labels show it: column, then
// line, both from 1, e.g. "4 : 3". The column counts characters (a tab is
// one) from the start of the caret's line; the caret is the selection's
// start. Only the caret's own line is measured, so a long text costs nothing.
QString caretPositionText(const TextPane &pane);
