#pragma once
// Data and model files for the engine benchmark, drawn from known parameters with a fixed seed.

#include <cstddef>
#include <string>

namespace enginebench {

// A mode-choice sample: 3 alternatives, 8 estimated parameters, and the extra columns a real
// survey file carries (about 200 bytes a row), written as DIRECTORY/NAME.dat.
void writeSample(const std::string &path, std::size_t rows, bool nested, unsigned seed);

// The model file for it: a multinomial logit, or a nested logit with bus and rail in one nest.
std::string modelText(bool nested);

} // namespace enginebench
