#pragma once
// Data and model files for the engine benchmark, drawn from known parameters with a fixed seed.

#include <cstddef>
#include <string>

namespace enginebench {

// Logit and Nested: linear utilities; NonLinear: a multinomial logit whose time coefficient is
// -exp(B_TIME_LOG) and whose cost enters through a Box-Cox transform (c^LAMBDA - 1) / LAMBDA;
// LinearFloor: that model with its non-linear part fixed (LAMBDA = 0.5 and the time coefficient
// estimated as it is), written with linear utilities.
enum class SampleKind { Logit, Nested, NonLinear, LinearFloor };

// A mode-choice sample: 3 alternatives, 8 estimated parameters, and the extra columns a real
// survey file carries (about 200 bytes a row), written as DIRECTORY/NAME.dat.
void writeSample(const std::string &path, std::size_t rows, SampleKind kind, unsigned seed);

// The model file for it.
std::string modelText(SampleKind kind);

} // namespace enginebench
