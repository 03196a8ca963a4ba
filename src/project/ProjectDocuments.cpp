#include "ProjectDocuments.h"

#include "FileChooser.h"
#include "PlainName.h"
#include "ProjectRecord.h"
#include "core/TextPane.h"

#include <QFileInfo>
#include <utility>

ProjectDocuments::ProjectDocuments(const Panes &panes, FileChooser &openDialog,
                                   FileChooser &saveDialog, std::function<void()> showNames)
    : panes_(panes), openDialog_(openDialog), saveDialog_(saveDialog),
      showNames_(std::move(showNames))
{
}

void ProjectDocuments::load(int tag)
{
    openDialog_.setInitialDir(Init.Path);
    switch (tag) {
    case PaneTag::Data:
        openDialog_.setTitle(QStringLiteral("Loading Data File"));
        openDialog_.setFilter(QStringLiteral("Data File|*.dat"));
        if (openDialog_.run()) {
            const QString file = openDialog_.fileName();
            panes_.data.load(file);
            Init.DataName = fileNamePart(file);
            Init.Path = directoryPart(file);
        }
        break;
    case PaneTag::Model:
        openDialog_.setTitle(QStringLiteral("Loading Model File"));
        openDialog_.setFilter(QStringLiteral("Model File|*.mod"));
        if (openDialog_.run()) {
            const QString file = openDialog_.fileName();
            panes_.model.load(file);
            Init.Path = directoryPart(file);
            Init.ProjectName = projectNameFrom(file);
            // The names are already the new project's: a failing parameter
            // load leaves them so.
            const QString parameters = projectParameterFile(Init);
            panes_.parameters.load(QFileInfo(parameters).isFile() ? parameters
                                                                  : defaultParameterFile(Init));
        }
        break;
    default:
        break;
    }
    showNames();
}

void ProjectDocuments::saveAs(int tag)
{
    saveDialog_.setInitialDir(Init.Path);
    switch (tag) {
    case PaneTag::Data:
        saveDialog_.setTitle(QStringLiteral("Saving Data File"));
        saveDialog_.setFilter(QStringLiteral("Data File|*.dat"));
        if (saveDialog_.run()) {
            const QString file = saveDialog_.fileName();
            panes_.data.save(file);
            Init.DataName = fileNamePart(file);
            Init.Path = directoryPart(file);
        }
        break;
    case PaneTag::Model:
        saveDialog_.setTitle(QStringLiteral("Saving Model File (Change Project Name)"));
        saveDialog_.setFilter(QStringLiteral("Model File|*.mod"));
        if (saveDialog_.run()) {
            const QString file = saveDialog_.fileName();
            panes_.model.save(file);
            Init.ProjectName = projectNameFrom(file);
            Init.Path = directoryPart(file);
            panes_.parameters.save(projectParameterFile(Init));
        }
        break;
    case PaneTag::Report:
        saveDialog_.setTitle(QStringLiteral("Saving Report File"));
        saveDialog_.setFilter(QStringLiteral("Report File|*.rep"));
        if (saveDialog_.run())
            panes_.report.save(saveDialog_.fileName());
        break;
    default:
        break;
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
