#include "ProgramRun.h"

#include <algorithm>
#include <cmath>

namespace engine {

ProgramRun::ProgramRun(const ExpressionProgram &program, std::vector<ProgramInput> inputs)
    : program_(program), inputs_(std::move(inputs)), storage_(program.code.size() * lanes),
      adjoints_(program.code.size() * lanes), values_(program.code.size(), nullptr)
{
    for (size_t i = 0; i < program.code.size(); ++i) {
        values_[i] = own(i);
        if (program.code[i].op == TapeOp::Constant)
            std::fill_n(own(i), lanes, program.code[i].value);
    }
}

namespace {

template<typename F>
void eachLane(double *out, size_t count, F f)
{
    for (size_t l = 0; l < count; ++l)
        out[l] = f(l);
}

// adjoint * partial, and nothing where the adjoint is 0 though the partial is not finite there.
inline double times(double adjoint, double partial)
{
    return adjoint != 0.0 ? adjoint * partial : 0.0;
}

} // namespace

void ProgramRun::forward(const Eigen::VectorXd &p, size_t first, size_t count)
{
    const std::vector<TapeInstruction> &code = program_.code;
    for (size_t i = 0; i < code.size(); ++i) {
        const TapeInstruction &instruction = code[i];
        const TapeOp op = instruction.op;
        double *out = own(i);
        if (op == TapeOp::Constant)
            continue;
        if (op == TapeOp::Parameter) {
            std::fill_n(out, count, p[instruction.index]);
            continue;
        }
        if (op == TapeOp::Input) {
            const ProgramInput &input = inputs_[size_t(instruction.index)];
            if (input.stride == 1) {
                values_[i] = input.values + first;
            } else {
                eachLane(out, count, [&](size_t l) { return input.values[(first + l) * input.stride]; });
                values_[i] = out;
            }
            continue;
        }
        const double *a = values_[size_t(instruction.a)];
        if (isUnary(op)) {
            switch (op) {
            case TapeOp::Negate: eachLane(out, count, [&](size_t l) { return -a[l]; }); break;
            case TapeOp::Exp: eachLane(out, count, [&](size_t l) { return std::exp(a[l]); }); break;
            case TapeOp::Log: eachLane(out, count, [&](size_t l) { return std::log(a[l]); }); break;
            case TapeOp::Sqrt: eachLane(out, count, [&](size_t l) { return std::sqrt(a[l]); }); break;
            case TapeOp::Abs: eachLane(out, count, [&](size_t l) { return std::fabs(a[l]); }); break;
            default: eachLane(out, count, [&](size_t l) { return tapeUnary(op, a[l]); }); break;
            }
            continue;
        }
        const double *b = values_[size_t(instruction.b)];
        switch (op) {
        case TapeOp::Add: eachLane(out, count, [&](size_t l) { return a[l] + b[l]; }); break;
        case TapeOp::Sub: eachLane(out, count, [&](size_t l) { return a[l] - b[l]; }); break;
        case TapeOp::Mul: eachLane(out, count, [&](size_t l) { return a[l] * b[l]; }); break;
        case TapeOp::Div: eachLane(out, count, [&](size_t l) { return tapeDivide(a[l], b[l]); }); break;
        case TapeOp::Pow: eachLane(out, count, [&](size_t l) { return tapePower(a[l], b[l]); }); break;
        default: eachLane(out, count, [&](size_t l) { return tapeBinary(op, a[l], b[l]); }); break;
        }
    }
}

// d(a op b) = partial_a da + partial_b db, from the last instruction back to the parameters.
void ProgramRun::reverse(const double *seeds, size_t count, Eigen::Ref<Eigen::MatrixXd> scores)
{
    const std::vector<TapeInstruction> &code = program_.code;
    for (size_t i = 0; i < code.size(); ++i)
        if (code[i].active)
            std::fill_n(adjoint(i), count, 0.0);
    for (size_t k = 0; k < program_.outputs.size(); ++k) {
        const size_t slot = size_t(program_.outputs[k]);
        if (!code[slot].active)
            continue;
        double *out = adjoint(slot);
        for (size_t l = 0; l < count; ++l)
            out[l] += seeds[k * lanes + l];
    }
    for (size_t i = code.size(); i-- > 0;) {
        const TapeInstruction &instruction = code[i];
        if (!instruction.active)
            continue;
        const double *g = adjoint(i);
        if (instruction.op == TapeOp::Parameter) {
            scores.col(instruction.index).head(Eigen::Index(count)) += Eigen::Map<const Eigen::VectorXd>(g, Eigen::Index(count));
            continue;
        }
        const double *v = values_[i];
        const double *a = values_[size_t(instruction.a)];
        const bool toA = code[size_t(instruction.a)].active;
        double *ga = toA ? adjoint(size_t(instruction.a)) : nullptr;
        const auto intoA = [&](auto partial) {
            if (ga)
                for (size_t l = 0; l < count; ++l)
                    ga[l] += times(g[l], partial(l));
        };
        if (isUnary(instruction.op)) {
            switch (instruction.op) {
            case TapeOp::Negate: intoA([&](size_t) { return -1.0; }); break;
            case TapeOp::Exp: intoA([&](size_t l) { return v[l]; }); break;
            case TapeOp::Log: intoA([&](size_t l) { return 1.0 / a[l]; }); break;
            case TapeOp::Sqrt: intoA([&](size_t l) { return 0.5 / v[l]; }); break;
            case TapeOp::Abs: intoA([&](size_t l) { return a[l] > 0.0 ? 1.0 : a[l] < 0.0 ? -1.0 : 0.0; }); break;
            default: break;
            }
            continue;
        }
        const double *b = values_[size_t(instruction.b)];
        double *gb = code[size_t(instruction.b)].active ? adjoint(size_t(instruction.b)) : nullptr;
        const auto intoB = [&](auto partial) {
            if (gb)
                for (size_t l = 0; l < count; ++l)
                    gb[l] += times(g[l], partial(l));
        };
        switch (instruction.op) {
        case TapeOp::Add:
            intoA([&](size_t) { return 1.0; });
            intoB([&](size_t) { return 1.0; });
            break;
        case TapeOp::Sub:
            intoA([&](size_t) { return 1.0; });
            intoB([&](size_t) { return -1.0; });
            break;
        case TapeOp::Mul:
            intoA([&](size_t l) { return b[l]; });
            intoB([&](size_t l) { return a[l]; });
            break;
        case TapeOp::Div:
            intoA([&](size_t l) { return 1.0 / b[l]; });
            intoB([&](size_t l) { return -v[l] / b[l]; });
            break;
        case TapeOp::Pow: // x^y: y x^(y-1) and x^y ln x, which tends to 0 where x does
            intoA([&](size_t l) { return a[l] == 0.0 && b[l] == 0.0 ? 0.0 : b[l] * std::pow(a[l], b[l] - 1.0); });
            intoB([&](size_t l) { return a[l] == 0.0 ? 0.0 : v[l] * std::log(a[l]); });
            break;
        case TapeOp::Max:
            intoA([&](size_t l) { return a[l] >= b[l] ? 1.0 : 0.0; });
            intoB([&](size_t l) { return a[l] >= b[l] ? 0.0 : 1.0; });
            break;
        case TapeOp::Min:
            intoA([&](size_t l) { return a[l] <= b[l] ? 1.0 : 0.0; });
            intoB([&](size_t l) { return a[l] <= b[l] ? 0.0 : 1.0; });
            break;
        default: break;
        }
    }
}

} // namespace engine
