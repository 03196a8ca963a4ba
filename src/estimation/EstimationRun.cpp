#include "EstimationRun.h"

#include "CleanBiogemeDir.h"
#include "EngineContract.h"
#include "core/TextPane.h"
#include "project/ProjectRecord.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isSameDirectory(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

void refuseMissingEngine(const EstimationPanes &panes, OutputPages &pages)
{
    panes.report.clear();
    panes.log.clear();
    panes.log.addLine(QStringLiteral("***   Biogeme directory does not contains biogeme.exe   ***"));
    panes.log.addLine(QStringLiteral("***               Recheck it...                         ***"));
    pages.bringToFront(OutputPages::Log);
}

} // namespace

void runEstimation(const EstimationPanes &panes, OutputPages &pages, const EngineWatch &watch)
{
    // A directory that cannot be entered leaves the current one; the
    // presence test below then decides.
    QDir::setCurrent(Init.BiogemePath);

    if (!engine::isPresent()) {
        refuseMissingEngine(panes, pages);
        return;
    }

    const QString project = Init.ProjectName;
    CleanBiogemeDir();
    panes.data.save(Init.DataName);
    panes.model.save(project + QStringLiteral(".mod"));
    panes.parameters.save(project + QStringLiteral(".par"));

    {
        RunningEngine running;
        running.start(project, Init.DataName);
        watch(running);
        running.rethrowFailure();
    }

    const QString reportName = project + QStringLiteral(".rep");
    if (QFileInfo(reportName).isFile()) {
        panes.report.load(reportName);
        pages.bringToFront(OutputPages::Report);
    } else {
        panes.report.clear();
        pages.bringToFront(OutputPages::Log);
    }
    panes.log.load(engine::logFile(project));
    panes.statistics.load(project + QStringLiteral(".sta"));

    // When the project lives in the engine directory, this clean-up removes
    // the project's parameter file too; it is written back below.
    const bool projectIsEngineDirectory = isSameDirectory(Init.Path, Init.BiogemePath);
    CleanBiogemeDir();

    panes.data.save(projectDataFile(Init));
    panes.model.save(projectModelFile(Init));
    panes.report.save(projectReportFile(Init));
    if (projectIsEngineDirectory)
        panes.parameters.save(projectParameterFile(Init));
}
