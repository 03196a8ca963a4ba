#pragma once
// The one error type of the engine: every failure becomes its message in the log and a non-zero exit.

#include <stdexcept>
#include <string>

namespace engine {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace engine
