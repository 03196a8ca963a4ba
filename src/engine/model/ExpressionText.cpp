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

bool isBinary(const Expr &expr)
{
    return expr.args.size() == 2 && expr.op != ExprOp::Max && expr.op != ExprOp::Min;
}

std::string reportCore(const Expr &expr);

std::string reportOperand(const Expr &expr)
{
    return isBinary(expr) ? reportCore(expr) : " " + reportCore(expr) + " ";
}

std::string reportOperation(const Expr &expr)
{
    const char *symbol = expr.op == ExprOp::Pow ? "**" : symbolOf(expr.op);
    return reportOperand(*expr.args[0]) + " " + symbol + " " + reportOperand(*expr.args[1]);
}

// A function's operand as a whole expression: a binary operation in it takes no parentheses.
std::string reportCore(const Expr &expr)
{
    switch (expr.op) {
    case ExprOp::Number: return formatGeneral(expr.value);
    case ExprOp::Name: return expr.name + " ";
    case ExprOp::RandomNormal:
    case ExprOp::RandomUniform: return expressionText(expr) + " ";
    case ExprOp::Max:
    case ExprOp::Min:
        return std::string(symbolOf(expr.op)) + "(" + utilityExpressionText(*expr.args[0]) + ","
            + utilityExpressionText(*expr.args[1]) + ")";
    case ExprOp::Deriv: return "$DERIV(" + utilityExpressionText(*expr.args[0]) + "," + expr.name + ")";
    default: break;
    }
    if (expr.args.size() == 1)
        return std::string(symbolOf(expr.op)) + "(" + utilityExpressionText(*expr.args[0]) + ")";
    return "( " + reportOperation(expr) + " )";
}

} // namespace

std::string utilityExpressionText(const Expr &expr)
{
    return isBinary(expr) ? reportOperation(expr) : reportCore(expr);
}

std::string expressionText(const Expr &expr)
{
    switch (expr.op) {
    case ExprOp::Number: return formatGeneral(expr.value, 17);
    case ExprOp::Name: return expr.name;
    case ExprOp::RandomNormal: return expr.name + " [ " + expr.spread + " ]";
    case ExprOp::RandomUniform: return expr.name + " { " + expr.spread + " }";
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
