#pragma once

class QsciScintilla;

// Leaves the editor the command keys of a plain multi-line edit control:
// caret and selection keys, Backspace and Delete, Enter, select all, cut,
// copy, paste and undo. Every other command key of the editor is unbound,
// so that no key changes case, duplicates, moves or deletes lines.
void keepPlainEditKeys(QsciScintilla &editor);
