#include "ProjectDocuments.h"

#include "FileChooser.h"
#include "PlainName.h"
#include "ProjectRecord.h"
#include "core/TextPane.h"

#include <QFileInfo>
#include <utility>

namespace {

// The file dialogs of each pane: a null title means the pane has no such
// dialog. The filter offers the pane's one file type.
struct PaneDialogs {
    int tag;
    const char *loadTitle;
    const char *saveTitle;
    const char *fileType;
    QString (*fileName)(const QString &name);
};

const PaneDialogs kPaneDialogs[] = {
    {PaneTag::Data, "Loading Data File", "Saving Data File", "Data File", dataFileName},
    {PaneTag::Model, "Loading Model File", "Saving Model File (Change Project Name)", "Model File",
     modelFileName},
    {PaneTag::Report, nullptr, "Saving Report File", "Report File", reportFileName},
};

// Runs the pane's dialog with its title and filter; false when the pane has
// no such dialog or the user cancelled it.
bool runPaneDialog(FileChooser &dialog, int tag, const char *PaneDialogs::*title)
{
    for (const PaneDialogs &pane : kPaneDialogs) {
        if (pane.tag != tag || !(pane.*title))
            continue;
        dialog.setTitle(QString::fromLatin1(pane.*title));
        dialog.setFilter(QString::fromLatin1(pane.fileType) + QLatin1Char('|')
                         + pane.fileName(QStringLiteral("*")));
        return dialog.run();
    }
    return false;
}

// The record once the data or the model file has been loaded or saved as file.
void takeDataFile(const QString &file)
{
    Init.DataName = fileNamePart(file);
    Init.Path = directoryPart(file);
}

void takeModelFile(const QString &file)
{
    Init.ProjectName = projectNameFrom(file);
    Init.Path = directoryPart(file);
}

} // namespace

ProjectDocuments::ProjectDocuments(const Panes &panes, FileChooser &openDialog,
                                   FileChooser &saveDialog, std::function<void()> showNames)
    : panes_(panes), openDialog_(openDialog), saveDialog_(saveDialog),
      showNames_(std::move(showNames))
{
}

void ProjectDocuments::load(int tag)
{
    openDialog_.setInitialDir(Init.Path);
    if (runPaneDialog(openDialog_, tag, &PaneDialogs::loadTitle)) {
        const QString file = openDialog_.fileName();
        if (tag == PaneTag::Data) {
            panes_.data.load(file);
            takeDataFile(file);
        } else { // the model: no other pane has an open dialog
            panes_.model.load(file);
            takeModelFile(file);
            // The names are already the new project's: a failing parameter
            // load leaves them so.
            const QString parameters = projectParameterFile(Init);
            panes_.parameters.load(QFileInfo(parameters).isFile() ? parameters
                                                                  : defaultParameterFile(Init));
        }
    }
    showNames();
}

void ProjectDocuments::saveAs(int tag)
{
    saveDialog_.setInitialDir(Init.Path);
    if (runPaneDialog(saveDialog_, tag, &PaneDialogs::saveTitle)) {
        const QString file = saveDialog_.fileName();
        if (tag == PaneTag::Data) {
            panes_.data.save(file);
            takeDataFile(file);
        } else if (tag == PaneTag::Model) {
            panes_.model.save(file);
            takeModelFile(file);
            panes_.parameters.save(projectParameterFile(Init));
        } else { // the report: the record is not changed
            panes_.report.save(file);
        }
    }
    showNames();
}

void ProjectDocuments::loadProject()
{
    load(PaneTag::Data);
    load(PaneTag::Model);
}

void ProjectDocuments::saveProject()
{
    saveAs(PaneTag::Model);
    // Also after a cancelled dialog: the report goes under the names as they
    // are, which may still be the settings file's.
    requirePlainFileName(QStringLiteral("ProjectName"), Init.ProjectName);
    panes_.report.save(projectReportFile(Init));
}

void ProjectDocuments::loadDefaultParameters()
{
    panes_.parameters.load(defaultParameterFile(Init));
}

void ProjectDocuments::undo(int tag)
{
    switch (tag) {
    case PaneTag::Data:
        panes_.data.undo();
        break;
    case PaneTag::Model:
        panes_.model.undo();
        break;
    case PaneTag::Parameters:
        panes_.parameters.undo();
        break;
    default:
        break;
    }
}

void ProjectDocuments::showNames() const
{
    showNames_();
}
