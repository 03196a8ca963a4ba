#include "FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>
#include <utility>

namespace {

FileDialog::Script &installedScript()
{
    static FileDialog::Script installed;
    return installed;
}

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

} // namespace

void FileDialog::setScript(Script script)
{
    installedScript() = std::move(script);
}

FileDialog::FileDialog(Mode mode, QWidget *parent) : mode_(mode), parent_(parent) {}

void FileDialog::setInitialDir(const QString &directory)
{
    initialDir_ = directory;
}

void FileDialog::setTitle(const QString &title)
{
    title_ = title;
}

void FileDialog::setFilter(const QString &filter)
{
    filter_ = filter;
}

bool FileDialog::run()
{
    const std::optional<QString> answer = ask({mode_, initialDir_, title_, filter_, fileName_});
    if (!answer)
        return false;
    // Qt hands back '/' on every platform; the program builds names with the
    // platform's own separator.
    fileName_ = QDir::toNativeSeparators(*answer);
    return true;
}

QString FileDialog::fileName() const
{
    return fileName_;
}

std::optional<QString> FileDialog::ask(const Request &request) const
{
    if (installedScript())
        return installedScript()(request);

    QFileDialog dialog(parent_, request.title);
    // Widget-based everywhere, so the dialog behaves alike on every platform:
    // overwriting needs no confirmation, a typed name need not exist and no
    // extension is added to it.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(request.mode == Mode::Open ? QFileDialog::AcceptOpen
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
