#include "Session.h"

#include "ProjectDocuments.h"
#include "ProjectRecord.h"
#include "SettingsFile.h"
#include "WindowLayout.h"
#include "core/AppError.h"
#include "core/ProgramTitle.h"
#include "core/TextPane.h"
#include "estimation/EngineNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kProject = QStringLiteral("Project");
const QString kGeneral = QStringLiteral("General");

bool fileExists(const QString &fileName)
{
    return QFileInfo(fileName).isFile();
}

} // namespace

void Session::startUp(WindowLayout &window, ProjectDocuments &documents)
{
    window.setCaption(mainWindowCaption());
    Init.AppDir = QDir::toNativeSeparators(QDir::currentPath());

    // Stays set when the open fails: shut-down must then not overwrite the
    // file with a record of empty names.
    settingsUnreadable_ = true;
    SettingsFile ini(settingsFile(Init));
    settingsUnreadable_ = false;

    Init.DataName = ini.readString(kProject, QStringLiteral("DataName"), QStringLiteral("data.dat"));
    Init.ProjectName = ini.readString(kProject, QStringLiteral("ProjectName"), QStringLiteral("model"));
    Init.Path = ini.readString(kGeneral, QStringLiteral("Path"), Init.AppDir);
    Init.BiogemePath = ini.readString(kGeneral, QStringLiteral("BiogemePath"), Init.AppDir);

    // The pane defaults cross over on purpose: the data pane's height comes
    // from the screen's width and the left pages' width from its height.
    const QSize screen = window.screenSize();
    const int left = ini.readInteger(kGeneral, QStringLiteral("Left"), 1);
    const int top = ini.readInteger(kGeneral, QStringLiteral("Top"), 1);
    const int width = ini.readInteger(kGeneral, QStringLiteral("Width"), screen.width() - 2);
    const int height = ini.readInteger(kGeneral, QStringLiteral("Height"), screen.height() - 2);
    window.setBounds(QRect(left, top, width, height));
    window.setDataPaneHeight(ini.readInteger(kGeneral, QStringLiteral("CrossH"), screen.width() / 2));
    window.setLeftPagesWidth(ini.readInteger(kGeneral, QStringLiteral("CrossW"), screen.height() / 2));

    const ProjectDocuments::Panes &panes = documents.panes();
    if (fileExists(projectDataFile(Init)))
        panes.data.load(projectDataFile(Init));
    else
        documents.load(PaneTag::Data);

    if (fileExists(projectModelFile(Init)))
        panes.model.load(projectModelFile(Init));
    else
        documents.load(PaneTag::Model);

    // Runs even when the model dialog has just loaded the parameters: the
    // same file is read again.
    if (fileExists(projectParameterFile(Init)))
        panes.parameters.load(projectParameterFile(Init));
    else
        panes.parameters.load(defaultParameterFile(Init));

    if (!engine::isListedFile(engineMarkerFile(Init)))
        Init.BiogemePath = fallbackEngineDirectory(Init);

    window.showFirstPages();
    documents.showNames();
}

void Session::shutDown(const WindowLayout &window)
{
    if (settingsUnreadable_)
        return;

    SettingsFile ini(settingsFile(Init));
    // A value the file cannot hold (a directory named with a line break)
    // keeps its old value; the other keys are still written, and then that
    // key is reported.
    QString unstorableKey;
    QString unstorableValue;
    const auto writeName = [&](const QString &section, const QString &key, const QString &value) {
        if (SettingsFile::canStore(value)) {
            ini.writeString(section, key, value);
        } else if (unstorableKey.isEmpty()) {
            unstorableKey = key;
            unstorableValue = value;
        }
    };
    writeName(kProject, QStringLiteral("DataName"), Init.DataName);
    writeName(kProject, QStringLiteral("ProjectName"), Init.ProjectName);
    writeName(kGeneral, QStringLiteral("Path"), Init.Path);
    writeName(kGeneral, QStringLiteral("BiogemePath"), Init.BiogemePath);
    const QRect bounds = window.bounds();
    ini.writeInteger(kGeneral, QStringLiteral("Left"), bounds.left());
    ini.writeInteger(kGeneral, QStringLiteral("Top"), bounds.top());
    ini.writeInteger(kGeneral, QStringLiteral("Width"), bounds.width());
    ini.writeInteger(kGeneral, QStringLiteral("Height"), bounds.height());
    ini.writeInteger(kGeneral, QStringLiteral("CrossH"), window.dataPaneHeight());
    ini.writeInteger(kGeneral, QStringLiteral("CrossW"), window.leftPagesWidth());
    if (!unstorableKey.isEmpty())
        throw AppError::unstorableSetting(unstorableKey, unstorableValue);
}
