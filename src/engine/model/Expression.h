#pragma once
// Expressions of a model file ([Expressions], [GeneralizedUtilities], [Choice], [Exclude], [Weight], [Group]).

#include <memory>
#include <string>
#include <vector>

namespace engine {

// Where something was written in its file: 1-based line and column.
struct SourcePos {
    int line = 0;
    int column = 0;
};

enum class ExprOp {
    Number,   // value
    Name,     // name: a data column or an expression defined in [Expressions]
    Negate, Not,
    Add, Sub, Mul, Div, Mod, Pow,
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
    And, Or,
    Exp, Log, Sqrt, Abs, Int, Max, Min,
    Deriv,    // derivative of args[0] with respect to the name `name`
    // A random coefficient of a generalized utility: mean `name`, spread `spread`, normal for
    // `name [ spread ]`, uniform on [mean - spread, mean + spread] for `name { spread }`.
    RandomNormal, RandomUniform,
};

struct Expr {
    ExprOp op = ExprOp::Number;
    double value = 0.0;
    std::string name;
    std::string spread; // of a random coefficient
    std::vector<std::unique_ptr<Expr>> args;
    SourcePos pos;
};

using ExprPtr = std::unique_ptr<Expr>;

} // namespace engine
