#include "EstimationRun.h"

#include "CleanBiogemeDir.h"
#include "EngineContract.h"
#include "core/TextPane.h"
#include "project/PlainName.h"
#include "project/ProjectRecord.h"
#include "runs/RunRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace {

bool isSameDirectory(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// In the engine directory a name counts for its own entry only: an input
// replaces whatever is there, and an output is read only when it is a
// regular file, never through a link, never from a FIFO or a device.
constexpr platform::Links kEngineEntries = platform::Links::Refuse;

bool isOutputPresent(const QString &name)
{
    const QFileInfo info(name);
    return info.isFile() && !info.isSymLink();
}

void refuseMissingEngine(const EstimationPanes &panes, OutputPages &pages)
{
    panes.report.clear();
    panes.log.clear();
    panes.log.addLine(QStringLiteral("***   Biogeme directory does not contains biogeme.exe   ***"));
    panes.log.addLine(QStringLiteral("***               Recheck it...                         ***"));
    pages.bringToFront(OutputPages::Log);
}

// The engine's first line with a word in it: its name and version, for
// engines that leave no report to say so.
QString firstOutputLine(const OutputTail &output)
{
    for (int i = 0; i < output.lineCount(); ++i) {
        const QString line = output.line(i);
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetter(); }))
            return line;
    }
    return {};
}

} // namespace

void runEstimation(const EstimationPanes &panes, OutputPages &pages, const EngineWatch &watch)
{
    requirePlainFileName(QStringLiteral("DataName"), Init.DataName);
    requirePlainFileName(QStringLiteral("ProjectName"), Init.ProjectName);

    // A directory that cannot be entered leaves the current one; the
    // presence test below then decides.
    QDir::setCurrent(Init.BiogemePath);

    if (!engine::isPresent()) {
        refuseMissingEngine(panes, pages);
        return;
    }

    const QString project = Init.ProjectName;
    RunRecord record(Init.Path, project, engine::kExecutable);
    // However the run ends; the record itself never ends it.
    const auto closeRecord = qScopeGuard([&] {
        record.keepOutputs(reportFileName(project), engine::logFile(project), statisticsFileName(project));
        record.finish();
        if (!record.problem().isEmpty())
            panes.log.addLine(record.problem());
    });

    CleanBiogemeDir();
    panes.data.save(Init.DataName, kEngineEntries);
    panes.model.save(modelFileName(project), kEngineEntries);
    panes.parameters.save(parameterFileName(project), kEngineEntries);
    record.keepInputs(modelFileName(project), parameterFileName(project), Init.DataName);

    {
        RunningEngine running;
        running.start(project, Init.DataName);
        watch(running);
        record.engineEnded(running.elapsedMilliseconds(), running.wasStopped(),
                           firstOutputLine(running.output()));
        running.rethrowFailure();
    }

    const QString reportName = reportFileName(project);
    if (isOutputPresent(reportName)) {
        panes.report.load(reportName, kEngineEntries);
        pages.bringToFront(OutputPages::Report);
    } else {
        panes.report.clear();
        pages.bringToFront(OutputPages::Log);
    }
    panes.log.load(engine::logFile(project), kEngineEntries);
    panes.statistics.load(statisticsFileName(project), kEngineEntries);

    // When the project lives in the engine directory, this clean-up removes
    // the project's parameter file too; it is written back below.
    const bool projectIsEngineDirectory = isSameDirectory(Init.Path, Init.BiogemePath);
    record.keepOutputs(reportName, engine::logFile(project), statisticsFileName(project));
    CleanBiogemeDir();

    record.keepPrevious(projectDataFile(Init), panes.data.contents());
    record.keepPrevious(projectModelFile(Init), panes.model.contents());
    record.keepPrevious(projectReportFile(Init), panes.report.contents());
    panes.data.save(projectDataFile(Init));
    panes.model.save(projectModelFile(Init));
    panes.report.save(projectReportFile(Init));
    if (projectIsEngineDirectory)
        panes.parameters.save(projectParameterFile(Init));
    record.markCompleted();
}
