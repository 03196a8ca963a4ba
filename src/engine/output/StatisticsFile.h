#pragma once
// The sample statistics file (MODEL.sta), laid out as the format's are.

#include "engine/data/Sample.h"
#include "engine/model/ChoiceModel.h"

#include <string>

namespace engine {

std::string writeStatistics(const ChoiceModel &model, const Sample &sample, const std::string &timestamp);

// What a run that failed before it had a sample writes, so that the statistics file never
// shows an earlier run's figures.
std::string writeFailedStatistics(const std::string &timestamp, const std::string &logName);

} // namespace engine
