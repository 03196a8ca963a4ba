#include "FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// "Data File|*.dat" → "Data File (*.dat)"; further name|pattern pairs become
// further filters, and ";" between patterns becomes Qt's blank.
QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts.at(i) + QLatin1String(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

std::optional<QString> ask(QWidget *parent, const FileChooser::Request &request)
{
    QFileDialog dialog(parent, request.title);
    // Widget-based everywhere, so the dialog behaves alike on every platform:
    // overwriting needs no confirmation, a typed name need not exist and no
    // extension is added to it.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(request.mode == FileChooser::Mode::Open ? QFileDialog::AcceptOpen
                                                                 : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(qtNameFilters(request.filter));
    dialog.setDirectory(request.initialDir);
    // A full name moves the view to its own directory, as the platform's
    // dialogs do when they are handed one.
    if (!request.proposedFileName.isEmpty())
        dialog.selectFile(request.proposedFileName);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

} // namespace

FileChooser::Answer qtFileDialog(QWidget *parent)
{
    return [parent](const FileChooser::Request &request) { return ask(parent, request); };
}
