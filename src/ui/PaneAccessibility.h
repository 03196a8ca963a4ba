#pragma once

// Screen readers see each text pane as an editable or read-only multi-line
// text with its name and state, without the editor's own text interface.
// That interface answers every repaint with a count of the characters from
// the start of the text to the caret, so at the end of a large text each
// key waited for a scan of all of it; what screen readers lose is reading
// the pane's text and following its caret.
//
// Installs the description for the class named className, once.
void describePanesToScreenReaders(const char *className);
