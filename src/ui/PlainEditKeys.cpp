#include "PlainEditKeys.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

namespace {

using Command = QsciCommand::Command;

struct Binding {
    Command command;
    QKeyCombination key;
    QKeyCombination alternateKey = QKeyCombination::fromCombined(0);
};

const Binding kPlainEditKeys[] = {
    {Command::CharLeft, Qt::Key_Left},
    {Command::CharLeftExtend, Qt::SHIFT | Qt::Key_Left},
    {Command::CharRight, Qt::Key_Right},
    {Command::CharRightExtend, Qt::SHIFT | Qt::Key_Right},
    {Command::WordLeft, Qt::CTRL | Qt::Key_Left},
    {Command::WordLeftExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_Left},
    {Command::WordRight, Qt::CTRL | Qt::Key_Right},
    {Command::WordRightExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_Right},
    {Command::LineUp, Qt::Key_Up},
    {Command::LineUpExtend, Qt::SHIFT | Qt::Key_Up},
    {Command::LineDown, Qt::Key_Down},
    {Command::LineDownExtend, Qt::SHIFT | Qt::Key_Down},
    {Command::LineScrollUp, Qt::CTRL | Qt::Key_Up},
    {Command::LineScrollDown, Qt::CTRL | Qt::Key_Down},
    // Home goes to the start of the line, not to its first non-blank.
    {Command::Home, Qt::Key_Home},
    {Command::HomeExtend, Qt::SHIFT | Qt::Key_Home},
    {Command::LineEnd, Qt::Key_End},
    {Command::LineEndExtend, Qt::SHIFT | Qt::Key_End},
    {Command::DocumentStart, Qt::CTRL | Qt::Key_Home},
    {Command::DocumentStartExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_Home},
    {Command::DocumentEnd, Qt::CTRL | Qt::Key_End},
    {Command::DocumentEndExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_End},
    {Command::PageUp, Qt::Key_PageUp},
    {Command::PageUpExtend, Qt::SHIFT | Qt::Key_PageUp},
    {Command::PageDown, Qt::Key_PageDown},
    {Command::PageDownExtend, Qt::SHIFT | Qt::Key_PageDown},
    {Command::DeleteBack, Qt::Key_Backspace, Qt::SHIFT | Qt::Key_Backspace},
    {Command::Delete, Qt::Key_Delete},
    {Command::Newline, Qt::Key_Return, Qt::SHIFT | Qt::Key_Return},
    {Command::SelectAll, Qt::CTRL | Qt::Key_A},
    {Command::SelectionCut, Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_Delete},
    {Command::SelectionCopy, Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert},
    {Command::Paste, Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert},
    {Command::Undo, Qt::CTRL | Qt::Key_Z},
};

} // namespace

void keepPlainEditKeys(QsciScintilla &editor)
{
    QsciCommandSet &commands = *editor.standardCommands();
    // All off first: binding a key takes it from whichever command had it.
    for (QsciCommand *command : commands.commands()) {
        command->setKey(0);
        command->setAlternateKey(0);
    }
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALLCMDKEYS);
    for (const Binding &binding : kPlainEditKeys) {
        QsciCommand *command = commands.find(binding.command);
        command->setKey(binding.key.toCombined());
        command->setAlternateKey(binding.alternateKey.toCombined());
    }
}
