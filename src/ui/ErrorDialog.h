#pragma once

#include <QString>
#include <functional>

class QWidget;

// The application's standard error dialog, and the one place where AppError
// and any other exception thrown by a handler are caught.
namespace ErrorDialog {

enum class Answer { Ok, Abort };

// The dialog's text for a message: full stop added when missing, then the
// two lines about OK and Abort.
QString textFor(const QString &message);

// Shows the dialog; OK, Escape or closing it return, Abort ends the process
// at once with a non-zero status.
void show(QWidget *parent, const QString &message);

// Tests answer the dialog here instead of a person: the hook gets the
// caption and the text. An empty hook restores the real dialog.
using Hook = std::function<Answer(const QString &caption, const QString &text)>;
void setHook(Hook hook);

// Runs a handler; an exception it throws ends it there and is shown.
// Returns true when the handler ran to its end.
bool guarded(QWidget *parent, const std::function<void()> &handler);

} // namespace ErrorDialog
