#include "ExpressionText.h"

#include "engine/base/NumberFormat.h"

namespace engine {

namespace {

const char *symbolOf(ExprOp op)
{
    switch (op) {
    case ExprOp::Add: return "+";
    case ExprOp::Sub: return "-";
    case ExprOp::Mul: return "*";
    case ExprOp::Div: return "/";
    case ExprOp::Mod: return "%";
    case ExprOp::Pow: return "^";
    case ExprOp::Equal: return "==";
    case ExprOp::NotEqual: return "!=";
    case ExprOp::Less: return "<";
    case ExprOp::LessEqual: return "<=";
    case ExprOp::Greater: return ">";
    case ExprOp::GreaterEqual: return ">=";
    case ExprOp::And: return "&&";
    case ExprOp::Or: return "||";
    case ExprOp::Negate: return "-";
    case ExprOp::Not: return "!";
    case ExprOp::Exp: return "exp";
    case ExprOp::Log: return "log";
    case ExprOp::Sqrt: return "sqrt";
    case ExprOp::Abs: return "abs";
    case ExprOp::Int: return "int";
    case ExprOp::Max: return "max";
    case ExprOp::Min: return "min";
    case ExprOp::Deriv: return "$DERIV";
    default: return "?";
    }
}

} // namespace

std::string expressionText(const Expr &expr)
{
    switch (expr.op) {
    case ExprOp::Number: return formatGeneral(expr.value, 17);
    case ExprOp::Name: return expr.name;
    case ExprOp::Negate:
    case ExprOp::Not: return std::string("( ") + symbolOf(expr.op) + " " + expressionText(*expr.args[0]) + " )";
    case ExprOp::Exp:
    case ExprOp::Log:
    case ExprOp::Sqrt:
    case ExprOp::Abs:
    case ExprOp::Int: return std::string(symbolOf(expr.op)) + "( " + expressionText(*expr.args[0]) + " )";
    case ExprOp::Max:
    case ExprOp::Min: return std::string(symbolOf(expr.op)) + "( " + expressionText(*expr.args[0]) + " , "
            + expressionText(*expr.args[1]) + " )";
    case ExprOp::Deriv: return "$DERIV( " + expressionText(*expr.args[0]) + " , " + expr.name + " )";
    default: return "( " + expressionText(*expr.args[0]) + " " + symbolOf(expr.op) + " " + expressionText(*expr.args[1]) + " )";
    }
}

} // namespace engine
