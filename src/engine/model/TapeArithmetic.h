#pragma once
// The operations of a compiled expression program, and the value of each on numbers: one
// definition for the compiler that folds constants and for the evaluator that runs the program.

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

enum class TapeOp : std::uint8_t {
    Constant, Parameter, Input, // leaves
    Negate, Not, Exp, Log, Sqrt, Abs, Int, // one operand
    Add, Sub, Mul, Div, Mod, Pow, Max, Min, // two operands
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, And, Or,
};

constexpr bool isLeaf(TapeOp op) { return op <= TapeOp::Input; }
constexpr bool isUnary(TapeOp op) { return op >= TapeOp::Negate && op <= TapeOp::Int; }

// Operations whose derivative is zero wherever it exists: the reverse sweep stops at them.
constexpr bool isPiecewiseConstant(TapeOp op)
{
    return op == TapeOp::Not || op == TapeOp::Int || op == TapeOp::Mod || op >= TapeOp::Equal;
}

constexpr bool isCommutative(TapeOp op)
{
    return op == TapeOp::Add || op == TapeOp::Mul || op == TapeOp::Max || op == TapeOp::Min || op == TapeOp::Equal
        || op == TapeOp::NotEqual || op == TapeOp::And || op == TapeOp::Or;
}

// The format's values: 0 / 0 is 0; 0 ^ y is 0, but 0 to a negative power has none (infinite);
// % truncates both operands first. A value the format does not define comes out infinite or NaN,
// which the estimation treats as a point where the model is not defined.
inline double tapeDivide(double x, double y) { return x == 0.0 && y == 0.0 ? 0.0 : x / y; }

inline double tapePower(double x, double y)
{
    if (x == 0.0)
        return y < 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return std::pow(x, y);
}

inline double tapeModulo(double x, double y)
{
    const double divisor = std::trunc(y);
    return divisor == 0.0 ? std::numeric_limits<double>::quiet_NaN() : std::fmod(std::trunc(x), divisor);
}

inline double tapeUnary(TapeOp op, double x)
{
    switch (op) {
    case TapeOp::Negate: return -x;
    case TapeOp::Not: return x == 0.0 ? 1.0 : 0.0;
    case TapeOp::Exp: return std::exp(x);
    case TapeOp::Log: return std::log(x);
    case TapeOp::Sqrt: return std::sqrt(x);
    case TapeOp::Abs: return std::fabs(x);
    case TapeOp::Int: return std::nearbyint(x); // to nearest, ties to even
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

inline double tapeBinary(TapeOp op, double x, double y)
{
    switch (op) {
    case TapeOp::Add: return x + y;
    case TapeOp::Sub: return x - y;
    case TapeOp::Mul: return x * y;
    case TapeOp::Div: return tapeDivide(x, y);
    case TapeOp::Mod: return tapeModulo(x, y);
    case TapeOp::Pow: return tapePower(x, y);
    case TapeOp::Max: return x >= y ? x : y;
    case TapeOp::Min: return x <= y ? x : y;
    case TapeOp::Equal: return double(x == y);
    case TapeOp::NotEqual: return double(x != y);
    case TapeOp::Less: return double(x < y);
    case TapeOp::LessEqual: return double(x <= y);
    case TapeOp::Greater: return double(x > y);
    case TapeOp::GreaterEqual: return double(x >= y);
    case TapeOp::And: return double(x != 0.0 && y != 0.0);
    case TapeOp::Or: return double(x != 0.0 || y != 0.0);
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace engine
