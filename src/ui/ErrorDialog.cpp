#include "ErrorDialog.h"

#include "core/AppError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdlib>
#include <exception>
#include <utility>

namespace ErrorDialog {

namespace {

Hook &installedHook()
{
    static Hook hook;
    return hook;
}

QString caption()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

Answer askUser(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok | QMessageBox::Abort,
                    parent);
    // A message quoting a file name that looks like markup keeps its
    // characters and its line breaks.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and the window's close button both answer OK.
    box.setEscapeButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Abort ? Answer::Abort : Answer::Ok;
}

} // namespace

QString textFor(const QString &message)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QLatin1String("\n\nPress OK to ignore and risk data corruption.\n"
                                "Press Abort to kill the program.");
}

void show(QWidget *parent, const QString &message)
{
    const QString title = caption();
    const QString text = textFor(message);
    const Answer answer = installedHook() ? installedHook()(title, text)
                                          : askUser(parent, title, text);
    if (answer == Answer::Abort) {
        // At once: no close handler runs, so the settings are not written.
        std::_Exit(EXIT_FAILURE);
    }
}

void setHook(Hook hook)
{
    installedHook() = std::move(hook);
}

bool guarded(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const AppError &error) {
        show(parent, error.message());
    } catch (const std::exception &error) {
        show(parent, QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace ErrorDialog
