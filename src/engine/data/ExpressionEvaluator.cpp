#include "ExpressionEvaluator.h"

#include "engine/base/EngineError.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace engine {

ExpressionEvaluator::ExpressionEvaluator(const ModelFile &modelFile, std::map<std::string, SharedColumn> dataColumns,
                                         const std::vector<size_t> &lineOfRow, size_t rows)
    : modelFile_(modelFile), dataColumns_(std::move(dataColumns)), lineOfRow_(lineOfRow), rows_(rows)
{
    for (const ExpressionDef &definition : modelFile.expressions)
        definitions_[definition.name] = &definition; // a later definition of a name wins
}

SharedColumn ExpressionEvaluator::shared(const std::string &name, const SourcePos &usedAt)
{
    if (auto done = computed_.find(name); done != computed_.end())
        return done->second;
    if (definitions_.count(name)) {
        computeDefinition(name);
        return computed_.at(name);
    }
    if (auto data = dataColumns_.find(name); data != dataColumns_.end())
        return data->second;
    if (name == "one") // the format promises it, and unlike the outside engine ours keeps the promise
        return computed_.emplace(name, std::make_shared<Column>(rows_, 1.0)).first->second;
    throw EngineError(modelFile_.fileName + ":" + std::to_string(usedAt.line) + ":" + std::to_string(usedAt.column)
                      + ": Unknown variable " + name
                      + " (neither a column of the data file nor a name of [Expressions])");
}

namespace {

void collectNames(const Expr &expr, std::vector<const std::string *> &names)
{
    if (expr.op == ExprOp::Name)
        names.push_back(&expr.name);
    for (const ExprPtr &arg : expr.args)
        collectNames(*arg, names); // as deep as one expression, which the parser bounds
}

} // namespace

// Depth first over the definitions it uses, each computed after those it names, with a stack of
// its own: a chain of definitions can be as long as the file, far deeper than the call stack.
void ExpressionEvaluator::computeDefinition(const std::string &name)
{
    struct Pending {
        const ExpressionDef *definition;
        std::vector<const std::string *> names;
        size_t next = 0;
    };
    std::vector<Pending> stack;
    std::set<std::string> inProgress;
    const auto push = [&](const std::string &defined) {
        const ExpressionDef *definition = definitions_.at(defined);
        if (!inProgress.insert(defined).second)
            throw EngineError(modelFile_.fileName + ":" + std::to_string(definition->pos.line) + ": expression " + defined
                              + " is defined in terms of itself");
        Pending pending{definition, {}, 0};
        collectNames(*definition->expr, pending.names);
        stack.push_back(std::move(pending));
    };
    push(name);
    while (!stack.empty()) {
        Pending &top = stack.back();
        if (top.next < top.names.size()) {
            const std::string &used = *top.names[top.next++];
            if (definitions_.count(used) && !computed_.count(used))
                push(used);
            continue;
        }
        // Every definition it names is computed now, so evaluating it recurses no further.
        auto values = std::make_shared<Column>(evaluate(*top.definition->expr));
        inProgress.erase(top.definition->name);
        computed_.emplace(top.definition->name, std::move(values));
        stack.pop_back();
    }
}

Column ExpressionEvaluator::evaluate(const Expr &expr)
{
    return evaluateNode(expr);
}

void ExpressionEvaluator::rowError(const Expr &expr, size_t row, const std::string &what) const
{
    throw EngineError(what + " at " + modelFile_.fileName + ":" + std::to_string(expr.pos.line) + ":"
                      + std::to_string(expr.pos.column) + ", data file line " + std::to_string(lineOfRow_[row]));
}

namespace {

// Rounds to nearest, ties to even, as the format's int() does.
double roundHalfEven(double x)
{
    return std::nearbyint(x);
}

template<typename F>
Column map1(Column a, F f)
{
    for (double &x : a)
        x = f(x);
    return a;
}

template<typename F>
Column map2(Column a, const Column &b, F f)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = f(a[i], b[i]);
    return a;
}

} // namespace

Column ExpressionEvaluator::evaluateNode(const Expr &expr)
{
    switch (expr.op) {
    case ExprOp::Number:
        return Column(rows_, expr.value);
    case ExprOp::Name:
        return variable(expr.name, expr.pos);
    case ExprOp::Deriv:
        throw EngineError(modelFile_.fileName + ":" + std::to_string(expr.pos.line) + ":"
                          + std::to_string(expr.pos.column) + ": $DERIV is not computed by this engine");
    default:
        break;
    }

    Column a = evaluateNode(*expr.args.at(0));
    if (expr.args.size() == 1) {
        switch (expr.op) {
        case ExprOp::Negate: return map1(std::move(a), [](double x) { return -x; });
        case ExprOp::Not: return map1(std::move(a), [](double x) { return x == 0.0 ? 1.0 : 0.0; });
        case ExprOp::Exp: return map1(std::move(a), [](double x) { return std::exp(x); });
        case ExprOp::Log: return map1(std::move(a), [](double x) { return std::log(x); });
        case ExprOp::Sqrt: return map1(std::move(a), [](double x) { return std::sqrt(x); });
        case ExprOp::Abs: return map1(std::move(a), [](double x) { return std::fabs(x); });
        case ExprOp::Int: return map1(std::move(a), roundHalfEven);
        default: throw EngineError("internal error: unary operator with one operand expected");
        }
    }

    const Column b = evaluateNode(*expr.args.at(1));
    switch (expr.op) {
    case ExprOp::Add: return map2(std::move(a), b, [](double x, double y) { return x + y; });
    case ExprOp::Sub: return map2(std::move(a), b, [](double x, double y) { return x - y; });
    case ExprOp::Mul: return map2(std::move(a), b, [](double x, double y) { return x * y; });
    case ExprOp::Div:
        for (size_t i = 0; i < a.size(); ++i) {
            if (b[i] == 0.0) {
                if (a[i] != 0.0)
                    rowError(expr, i, "Divide by zero");
                continue; // 0 / 0 is 0 in the format
            }
            a[i] /= b[i];
        }
        return a;
    case ExprOp::Mod:
        for (size_t i = 0; i < a.size(); ++i) {
            const double divisor = std::trunc(b[i]);
            if (divisor == 0.0)
                rowError(expr, i, "Modulo by zero");
            a[i] = std::fmod(std::trunc(a[i]), divisor);
        }
        return a;
    case ExprOp::Pow:
        return map2(std::move(a), b, [](double x, double y) { return x == 0.0 ? 0.0 : std::pow(x, y); });
    case ExprOp::Equal: return map2(std::move(a), b, [](double x, double y) { return double(x == y); });
    case ExprOp::NotEqual: return map2(std::move(a), b, [](double x, double y) { return double(x != y); });
    case ExprOp::Less: return map2(std::move(a), b, [](double x, double y) { return double(x < y); });
    case ExprOp::LessEqual: return map2(std::move(a), b, [](double x, double y) { return double(x <= y); });
    case ExprOp::Greater: return map2(std::move(a), b, [](double x, double y) { return double(x > y); });
    case ExprOp::GreaterEqual: return map2(std::move(a), b, [](double x, double y) { return double(x >= y); });
    case ExprOp::And: return map2(std::move(a), b, [](double x, double y) { return double(x != 0.0 && y != 0.0); });
    case ExprOp::Or: return map2(std::move(a), b, [](double x, double y) { return double(x != 0.0 || y != 0.0); });
    case ExprOp::Max: return map2(std::move(a), b, [](double x, double y) { return std::max(x, y); });
    case ExprOp::Min: return map2(std::move(a), b, [](double x, double y) { return std::min(x, y); });
    default: throw EngineError("internal error: binary operator expected");
    }
}

} // namespace engine
