#pragma once
// The estimation sample: the rows kept, with what the likelihood reads and what the
// statistics file reports of them.

#include "DataFile.h"
#include "engine/model/ChoiceModel.h"
#include "engine/model/ModelFile.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct AttributeSummary {
    std::string name;
    size_t count = 0; // values other than the missing-value code
    double mean = 0.0;
    double min = 0.0;
    double max = 0.0;
};

struct Sample {
    size_t size = 0;
    std::vector<SharedColumn> variables;         // per ChoiceModel::variables
    std::vector<std::vector<std::uint8_t>> available; // per alternative
    std::vector<std::int32_t> chosen;            // alternative index per row
    std::vector<double> weights;                 // empty when the model has no [Weight]
    // With [PanelData] the rows stand individual by individual: individual i has the rows
    // individualBegin[i] .. individualBegin[i + 1] - 1. Empty otherwise: each row is an individual.
    std::vector<size_t> individualBegin;
    std::vector<double> individualIds; // the id of each individual, with [PanelData]
    std::vector<std::int32_t> scaleParameter;    // per row, empty when the model is not scaled
    std::vector<size_t> lineOfRow;               // of the data file, for messages

    // For the statistics file.
    size_t rowsInFile = 0;
    size_t excluded = 0;
    std::vector<std::string> rowWarnings;
    std::vector<AttributeSummary> attributes;    // sorted by name
    std::vector<std::pair<long, double>> groupCounts, groupWeights; // by group id

    double weightOf(size_t row) const { return weights.empty() ? 1.0 : weights[row]; }
    bool allAlwaysAvailable() const;
    size_t individuals() const { return individualBegin.empty() ? size : individualBegin.size() - 1; }
};

// The data columns a model reads, by name (expression names excluded).
std::set<std::string> dataColumnsUsed(const ModelFile &modelFile, const ChoiceModel &model);

Sample buildSample(const ModelFile &modelFile, const ChoiceModel &model, DataTable &data, double missingValue);

} // namespace engine
