#pragma once
// Runs a compiled expression program over a block of lanes at once, one instruction at a time
// over every lane, and its reverse sweep: the derivatives of a weighted sum of its outputs with
// respect to the parameters, lane by lane. What reads only parameters is computed once per block;
// what reads only data may be computed once for every row (ProgramData) and only read after.

#include "engine/model/ExpressionProgram.h"

#include <Eigen/Dense>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Where an input's values are: lane l of a block that starts at row r reads values[(r + l) * stride].
struct ProgramInput {
    const double *values = nullptr;
    size_t stride = 1;
};

// What each instruction's value depends on.
enum class SlotKind : std::uint8_t {
    Constant,
    Data,      // inputs only: the same at every parameter point
    Uniform,   // parameters only: the same in every lane
    Varying,   // both
};

std::vector<SlotKind> slotKinds(const ExpressionProgram &program);

// The values, over every row, of the instructions that read only data and that the rest of the
// program reads, and the logarithm of every power's base that reads only data (x ^ p is then
// exp(p ln x), its derivative x ^ p ln x). Computed once, before the estimation.
struct ProgramData {
    std::vector<std::vector<double>> values;       // per slot; empty where not kept
    std::vector<std::vector<double>> logarithms;   // per slot of a power; empty where not kept
};

ProgramData computeProgramData(const ExpressionProgram &program, const std::vector<ProgramInput> &inputs, size_t rows,
                               int parameterCount);

// The working memory of one thread: a block of lanes for every instruction, and its adjoints.
class ProgramRun {
public:
    static constexpr size_t lanes = 128;

    ProgramRun(const ExpressionProgram &program, std::vector<ProgramInput> inputs, const ProgramData *data = nullptr);

    // Points an input elsewhere, for the next forward pass; without ProgramData, whose values are per row.
    void setInput(size_t slot, ProgramInput input) { inputs_[slot] = input; }

    // Every instruction over rows first .. first + count - 1 (count <= lanes), at parameters p.
    void forward(const Eigen::VectorXd &p, size_t first, size_t count);
    const double *output(size_t k) const { return values_[size_t(program_.outputs[k])]; }
    const double *slot(size_t i) const { return values_[i]; }

    // With seeds[k * lanes + l] the weight of output k in lane l, adds to scores(l, parameter) the
    // derivative of sum_k seed_k output_k with respect to that parameter. Lanes whose seed is 0
    // add nothing, even where the outputs there are not finite.
    void reverse(const double *seeds, size_t count, Eigen::Ref<Eigen::MatrixXd> scores);

private:
    double *own(size_t slot) { return storage_.data() + slot * lanes; }
    double *adjoint(size_t slot) { return adjoints_.data() + slot * lanes; }
    const double *logarithm(size_t slot, size_t first) const;

    const ExpressionProgram &program_;
    std::vector<ProgramInput> inputs_;
    const ProgramData *data_;
    std::vector<SlotKind> kinds_;
    std::vector<double> storage_, adjoints_, scratch_;
    std::vector<const double *> values_; // per slot: its own block, or straight into a column
    size_t first_ = 0;                    // the first row of the block last run forward
};

} // namespace engine
