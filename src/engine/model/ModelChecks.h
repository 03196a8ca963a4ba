#pragma once
// Checks of a model that need only the file: names declared twice, names used but never declared.

#include "ModelFile.h"
#include "engine/base/EngineError.h"

#include <string>
#include <vector>

namespace engine {

struct NameUse {
    std::string name;
    SourcePos pos;
};

// What the reader saw besides the model itself, for the messages' positions.
struct ReadContext {
    std::vector<NameUse> parameterUses;              // every parameter a utility names
    std::vector<std::vector<SourcePos>> memberPos;   // per [NLNests] entry, each member's position
    SourcePos kindPos;                               // the [Model] keyword
};

// Throws EngineError "FILE:LINE:COLUMN: ..." for the first problem found.
void checkModel(const ModelFile &modelFile, const ReadContext &context);

// The refusal of a model that needs something this engine does not estimate, naming it.
EngineError notEstimated(const UnsupportedFeature &feature, const std::string &fileName);

} // namespace engine
