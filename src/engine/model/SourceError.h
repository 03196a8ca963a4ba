#pragma once
// Errors that point at a place in a model file.

#include "Expression.h"
#include "engine/base/EngineError.h"

#include <string>

namespace engine {

inline EngineError errorAt(const std::string &fileName, SourcePos pos, const std::string &message)
{
    return EngineError(fileName + ':' + std::to_string(pos.line) + ':' + std::to_string(pos.column)
                       + ": " + message);
}

} // namespace engine
