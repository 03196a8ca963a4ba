// Any bytes read as a model file or as a parameter file give either a result or an EngineError whose
// message points into the file; nothing else escapes, and a model read is well formed.

#include "engine/base/EngineError.h"
#include "engine/model/ModelReader.h"
#include "engine/model/ParameterFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace engine;

namespace {

void check(bool condition, const char *property)
{
    if (!condition) {
        std::fprintf(stderr, "Property broken: %s\n", property);
        std::abort();
    }
}

size_t arity(ExprOp op)
{
    switch (op) {
    case ExprOp::Number:
    case ExprOp::Name:
        return 0;
    case ExprOp::Negate: case ExprOp::Not: case ExprOp::Exp: case ExprOp::Log: case ExprOp::Sqrt:
    case ExprOp::Abs: case ExprOp::Int: case ExprOp::Deriv:
        return 1;
    default:
        return 2;
    }
}

void checkExpr(const Expr &e, int lines)
{
    check(e.args.size() == arity(e.op), "each operator has its number of operands");
    check(e.pos.line >= 1 && e.pos.line <= lines && e.pos.column >= 1, "positions lie in the file");
    check((e.op == ExprOp::Name || e.op == ExprOp::Deriv) == !e.name.empty(), "names only where named");
    for (const ExprPtr &arg : e.args) {
        check(arg != nullptr, "no empty operand");
        checkExpr(*arg, lines);
    }
}

void checkModel(const ModelFile &modelFile, int lines)
{
    check(modelFile.choice && !modelFile.betas.empty() && !modelFile.utilities.empty(), "a model has its required sections");
    checkExpr(*modelFile.choice, lines);
    for (const ExpressionDef &def : modelFile.expressions) {
        check(def.expr != nullptr, "every definition has an expression");
        checkExpr(*def.expr, lines);
    }
    for (const GeneralizedUtilityEntry &entry : modelFile.generalizedUtilities) {
        check(entry.expr != nullptr, "every generalized utility has an expression");
        checkExpr(*entry.expr, lines);
        check(std::any_of(modelFile.utilities.begin(), modelFile.utilities.end(),
                          [&](const UtilityEntry &u) { return u.id == entry.id; }),
              "every generalized utility is of an alternative");
    }
    for (const ScaleEntry &scale : modelFile.scales)
        check(scale.pos.line >= 1 && scale.pos.line <= lines, "positions lie in the file");
    for (const ExprPtr *e : {&modelFile.exclude, &modelFile.weight, &modelFile.group}) {
        if (*e)
            checkExpr(**e, lines);
    }
    for (size_t i = 0; i < modelFile.betas.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            check(modelFile.betas[i].name != modelFile.betas[j].name, "parameter names are unique");
    }
    for (const UtilityEntry &u : modelFile.utilities) {
        for (const UtilityTerm &term : u.terms) {
            check(std::any_of(modelFile.betas.begin(), modelFile.betas.end(),
                              [&](const BetaEntry &b) { return b.name == term.beta; }),
                  "every utility parameter is declared");
            check((term.distribution == Distribution::None) == term.sigma.empty(), "a spread only for a random coefficient");
            check(term.sigma.empty() || std::any_of(modelFile.betas.begin(), modelFile.betas.end(),
                                                    [&](const BetaEntry &b) { return b.name == term.sigma; }),
                  "every spread is declared");
        }
    }
    check(modelFile.draws >= 1, "at least one draw");
    if (modelFile.panel) {
        check(modelFile.panel->id != nullptr, "a panel has its id");
        checkExpr(*modelFile.panel->id, lines);
        check(modelFile.panel->coefficients.size() == modelFile.panel->positions.size(), "each panel name has its place");
    }
    for (const CovarianceEntry &entry : modelFile.covariances)
        check(entry.pos.line >= 1 && entry.pos.line <= lines, "positions lie in the file");
    for (const NestEntry &nest : modelFile.nlNests)
        check(!nest.members.empty(), "a nest has members");
}

// FILE:LINE:COLUMN: or FILE:LINE: with a line inside the file (or just past its end).
void checkMessage(const EngineError &error, const std::string &file, int lines, bool column)
{
    const std::string message = error.what();
    check(message.compare(0, file.size() + 1, file + ":") == 0, "messages name the file");
    const char *at = message.c_str() + file.size() + 1;
    char *end = nullptr;
    const long line = std::strtol(at, &end, 10);
    check(line >= 1 && line <= lines, "messages give a line in the file");
    if (column) {
        check(*end == ':', "messages give a column");
        check(std::strtol(end + 1, &end, 10) >= 1, "columns count from one");
    }
    check(std::string_view(end).substr(0, 2) == ": ", "the position is followed by the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    try {
        checkModel(readModel(text, "f.mod"), lines);
    } catch (const EngineError &error) {
        checkMessage(error, "f.mod", lines, true);
    }
    try {
        const EngineSettings settings = readParameters(text, "f.par");
        check(settings.maxIterations() >= 0 && settings.tolerance() > 0, "limits in range");
    } catch (const EngineError &error) {
        checkMessage(error, "f.par", lines, false);
    }
    return 0;
}
