#pragma once
// Runs a compiled expression program over a block of lanes at once, one instruction at a time
// over every lane, and its reverse sweep: the derivatives of a weighted sum of its outputs with
// respect to the parameters, lane by lane.

#include "engine/model/ExpressionProgram.h"

#include <Eigen/Dense>

#include <cstddef>
#include <vector>

namespace engine {

// Where an input's values are: lane l of a block that starts at row r reads values[(r + l) * stride].
struct ProgramInput {
    const double *values = nullptr;
    size_t stride = 1;
};

// The working memory of one thread: a block of lanes for every instruction, and its adjoints.
class ProgramRun {
public:
    static constexpr size_t lanes = 128;

    ProgramRun(const ExpressionProgram &program, std::vector<ProgramInput> inputs);

    // Every instruction over rows first .. first + count - 1 (count <= lanes), at parameters p.
    void forward(const Eigen::VectorXd &p, size_t first, size_t count);
    const double *output(size_t k) const { return values_[size_t(program_.outputs[k])]; }

    // With seeds[k * lanes + l] the weight of output k in lane l, adds to scores(l, parameter) the
    // derivative of sum_k seed_k output_k with respect to that parameter. Lanes whose seed is 0
    // add nothing, even where the outputs there are not finite.
    void reverse(const double *seeds, size_t count, Eigen::Ref<Eigen::MatrixXd> scores);

private:
    double *own(size_t slot) { return storage_.data() + slot * lanes; }
    double *adjoint(size_t slot) { return adjoints_.data() + slot * lanes; }

    const ExpressionProgram &program_;
    std::vector<ProgramInput> inputs_;
    std::vector<double> storage_, adjoints_;
    std::vector<const double *> values_; // per slot: its own block, or straight into an input's column
};

} // namespace engine
