#pragma once
// Evaluates model-file expressions over whole columns of rows at once.

#include "Column.h"
#include "engine/model/Expression.h"
#include "engine/model/ModelFile.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {


// Resolves names over one set of rows: an [Expressions] name first, then a data column.
// Each expression is computed once, when first needed; a definition that uses itself is an error.
class ExpressionEvaluator {
public:
    ExpressionEvaluator(const ModelFile &modelFile, std::map<std::string, SharedColumn> dataColumns,
                        const std::vector<size_t> &lineOfRow, size_t rows);

    SharedColumn shared(const std::string &name, const SourcePos &usedAt);
    const Column &variable(const std::string &name, const SourcePos &usedAt) { return *shared(name, usedAt); }
    Column evaluate(const Expr &expr);

private:
    void computeDefinition(const std::string &name);
    Column evaluateNode(const Expr &expr);
    [[noreturn]] void rowError(const Expr &expr, size_t row, const std::string &what) const;

    const ModelFile &modelFile_;
    std::map<std::string, SharedColumn> dataColumns_;
    const std::vector<size_t> &lineOfRow_;
    size_t rows_;
    std::map<std::string, const ExpressionDef *> definitions_;
    std::map<std::string, SharedColumn> computed_;
};

} // namespace engine
