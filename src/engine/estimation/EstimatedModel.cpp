#include "EstimatedModel.h"

#include "engine/data/DataFile.h"
#include "engine/model/ModelReader.h"

namespace engine {

void prepareEstimation(EstimatedModel &estimated, const std::string &modelText, const std::string &modelFileName,
                       const EngineSettings &settings, const std::string &dataFile, const LogLine &log)
{
    estimated.modelFile = readModel(modelText, modelFileName);
    for (const std::string &warning : estimated.modelFile.warnings)
        log("Warning: " + warning);
    std::vector<std::string> warnings;
    estimated.model = compileModel(estimated.modelFile, settings.minimumMu, warnings);
    for (const std::string &warning : warnings)
        log("Warning: " + warning);

    const std::set<std::string> columns = dataColumnsUsed(estimated.modelFile, estimated.model);
    DataTable data = readDataFile(dataFile, [&](const std::string &name) { return columns.count(name) > 0; });
    log("Sample: " + dataFile + ", " + std::to_string(data.rows) + " rows");
    estimated.sample = buildSample(estimated.modelFile, estimated.model, data, settings.missingValue);
    log("Observations: " + std::to_string(estimated.sample.size) + " kept, "
        + std::to_string(estimated.sample.excluded) + " excluded");
}

void estimatePrepared(EstimatedModel &estimated, const EngineSettings &settings, const Optimizer::Progress &progress)
{
    EstimationOptions options;
    options.optimizer.maxIterations = settings.maxIterations();
    options.optimizer.tolerance = settings.tolerance();
    options.covarianceFromBhhh = settings.varCovarFromBHHH;
    options.singularThreshold = settings.singularValueThreshold;
    options.threads = settings.threads;
    estimated.result = estimate(estimated.model, estimated.sample, options, progress);
}

} // namespace engine
