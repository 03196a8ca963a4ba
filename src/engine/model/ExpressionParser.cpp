#include "ExpressionParser.h"

#include <algorithm>
#include <optional>

namespace engine {
namespace {

// Deep enough for any hand-written model, shallow enough that nobody's recursion over the
// tree (this parser's, the evaluator's, the destructor's) runs out of stack.
constexpr int kMaxDepth = 1000;

constexpr int kNotLevel = 3;
constexpr int kUnaryMinusLevel = 8;

struct BinaryOp {
    ExprOp op;
    int level;
    bool rightAssociative;
};

struct Function {
    std::string_view lower;
    std::string_view upper;
    ExprOp op;
    int arity;
};

constexpr Function kFunctions[] = {
    {"exp", "EXP", ExprOp::Exp, 1},   {"log", "LOG", ExprOp::Log, 1},
    {"ln", "LN", ExprOp::Log, 1},     {"sqrt", "SQRT", ExprOp::Sqrt, 1},
    {"abs", "ABS", ExprOp::Abs, 1},   {"int", "INT", ExprOp::Int, 1},
    {"max", "MAX", ExprOp::Max, 2},   {"min", "MIN", ExprOp::Min, 2},
};

const Function *findFunction(const std::string &name)
{
    for (const Function &function : kFunctions) {
        if (name == function.lower || name == function.upper)
            return &function;
    }
    return nullptr;
}

struct Parsed {
    ExprPtr expr;
    int depth = 1;
};

class ExpressionParser {
public:
    ExpressionParser(TokenCursor &cursor, bool randomCoefficients)
        : cursor_(cursor), randomCoefficients_(randomCoefficients)
    {
    }

    ExprPtr run() { return parse(1, 0).expr; }

private:
    std::optional<BinaryOp> binaryAhead() const
    {
        const Token &token = cursor_.peek();
        if (token.kind == TokenKind::Name) {
            // The word operators are names when a definition follows: `OR = 2` defines OR.
            if (cursor_.atSymbol("=", 1))
                return std::nullopt;
            if (token.text == "OR")
                return BinaryOp{ExprOp::Or, 1, false};
            if (token.text == "AND")
                return BinaryOp{ExprOp::And, 1, false};
            if (token.text == "mod" || token.text == "MOD")
                return BinaryOp{ExprOp::Mod, 6, true};
            return std::nullopt;
        }
        if (token.kind != TokenKind::Symbol)
            return std::nullopt;
        struct Entry {
            std::string_view symbol;
            BinaryOp op;
        };
        static constexpr Entry kTable[] = {
            {"||", {ExprOp::Or, 1, false}},         {"&&", {ExprOp::And, 1, false}},
            {"=", {ExprOp::Equal, 2, true}},        {"==", {ExprOp::Equal, 2, true}},
            {"!=", {ExprOp::NotEqual, 2, true}},    {"<>", {ExprOp::NotEqual, 2, true}},
            {"<", {ExprOp::Less, 2, true}},         {"<=", {ExprOp::LessEqual, 2, true}},
            {">", {ExprOp::Greater, 2, true}},      {">=", {ExprOp::GreaterEqual, 2, true}},
            {"+", {ExprOp::Add, 4, false}},         {"-", {ExprOp::Sub, 4, false}},
            {"*", {ExprOp::Mul, 5, false}},         {"/", {ExprOp::Div, 5, false}},
            {"%", {ExprOp::Mod, 6, true}},          {"^", {ExprOp::Pow, 7, true}},
            {"**", {ExprOp::Pow, 7, true}},
        };
        for (const Entry &entry : kTable) {
            if (token.text == entry.symbol)
                return entry.op;
        }
        return std::nullopt;
    }

    void checkDepth(int depth, SourcePos pos) const
    {
        if (depth > kMaxDepth)
            cursor_.failAt(pos, "expression is nested more than " + std::to_string(kMaxDepth) + " levels deep");
    }

    Parsed parse(int minLevel, int nesting)
    {
        checkDepth(nesting, cursor_.peek().pos);
        Parsed left = prefix(nesting);
        while (const std::optional<BinaryOp> binary = binaryAhead()) {
            if (binary->level < minLevel)
                break;
            const Token &opToken = cursor_.next();
            Parsed right = parse(binary->rightAssociative ? binary->level : binary->level + 1,
                                 nesting + 1);
            left = checked(node(binary->op, opToken.pos, std::move(left), std::move(right)));
        }
        return left;
    }

    static Parsed node(ExprOp op, SourcePos pos, Parsed first, Parsed second = {})
    {
        Parsed result;
        result.expr = std::make_unique<Expr>();
        result.expr->op = op;
        result.expr->pos = pos;
        result.depth = first.depth + 1;
        result.expr->args.push_back(std::move(first.expr));
        if (second.expr) {
            result.depth = std::max(result.depth, second.depth + 1);
            result.expr->args.push_back(std::move(second.expr));
        }
        return result;
    }

    Parsed leaf(ExprOp op, const Token &token, double value = 0.0)
    {
        Parsed result;
        result.expr = std::make_unique<Expr>();
        result.expr->op = op;
        result.expr->pos = token.pos;
        result.expr->value = value;
        if (op == ExprOp::Name)
            result.expr->name = token.text;
        return result;
    }

    bool numberAhead(size_t ahead) const
    {
        const TokenKind kind = cursor_.peek(ahead).kind;
        return kind == TokenKind::Integer || kind == TokenKind::Real || kind == TokenKind::Time;
    }

    Parsed checked(Parsed parsed) const
    {
        checkDepth(parsed.depth, parsed.expr->pos);
        return parsed;
    }

    Parsed prefix(int nesting)
    {
        const Token &token = cursor_.peek();
        // A sign written against a number is part of it, as in the reference engine: -2 ^ 2 = 4
        // either way, since unary minus binds tighter than ^, but +3 exists only in this form.
        if ((cursor_.atSymbol("-") || cursor_.atSymbol("+")) && numberAhead(1) && cursor_.peek(1).glued) {
            const bool negative = cursor_.next().text == "-";
            const Token &number = cursor_.next();
            return leaf(ExprOp::Number, token, negative ? -number.number : number.number);
        }
        if (cursor_.atSymbol("!") || cursor_.atSymbol("-")) {
            const bool isNot = cursor_.next().text == "!";
            Parsed operand = parse(isNot ? kNotLevel + 1 : kUnaryMinusLevel + 1, nesting + 1);
            return checked(node(isNot ? ExprOp::Not : ExprOp::Negate, token.pos, std::move(operand)));
        }
        if (numberAhead(0))
            return leaf(ExprOp::Number, cursor_.next(), token.number);
        if (cursor_.atSymbol("(")) {
            cursor_.next();
            Parsed inner = parse(1, nesting + 1);
            expectClosing();
            return inner;
        }
        if (cursor_.atKeyword("$DERIV"))
            return derivative(nesting);
        if (token.kind == TokenKind::Name) {
            const Function *function = findFunction(token.text);
            if (function && cursor_.atSymbol("(", 1))
                return call(*function, nesting);
            if ((cursor_.atSymbol("[", 1) || cursor_.atSymbol("{", 1)) && cursor_.peek(2).kind == TokenKind::Name)
                return randomCoefficient();
            return leaf(ExprOp::Name, cursor_.next());
        }
        cursor_.fail("an expression");
    }

    void expectClosing()
    {
        if (!cursor_.atSymbol(")"))
            cursor_.fail(binaryAhead() ? "an operand" : "an operator or ')'");
        cursor_.next();
    }

    Parsed call(const Function &function, int nesting)
    {
        const SourcePos pos = cursor_.next().pos;
        cursor_.next(); // (
        Parsed first = parse(1, nesting + 1);
        Parsed second;
        if (function.arity == 2) {
            if (!cursor_.atSymbol(","))
                cursor_.fail("an operator or ','");
            cursor_.next();
            second = parse(1, nesting + 1);
        }
        expectClosing();
        return checked(node(function.op, pos, std::move(first), std::move(second)));
    }

    Parsed derivative(int nesting)
    {
        const SourcePos pos = cursor_.next().pos;
        cursor_.expectSymbol("(");
        Parsed of = parse(1, nesting + 1);
        if (!cursor_.atSymbol(","))
            cursor_.fail("an operator or ','");
        cursor_.next();
        const std::string variable = cursor_.expectName("the name to differentiate by").text;
        cursor_.expectSymbol(")");
        Parsed result = checked(node(ExprOp::Deriv, pos, std::move(of)));
        result.expr->name = variable;
        return result;
    }

    // MEAN [ SPREAD ] or MEAN { SPREAD }; the caller has seen the three tokens.
    Parsed randomCoefficient()
    {
        const Token &mean = cursor_.next();
        const bool normal = cursor_.next().text == "[";
        const Token &spread = cursor_.next();
        if (!randomCoefficients_)
            cursor_.failAt(mean.pos, "random coefficient " + mean.text + (normal ? " [ " : " { ") + spread.text
                                         + (normal ? " ]" : " }")
                                         + " may stand only in [Utilities] and [GeneralizedUtilities]");
        Parsed result = leaf(normal ? ExprOp::RandomNormal : ExprOp::RandomUniform, mean);
        result.expr->name = mean.text;
        result.expr->spread = spread.text;
        cursor_.expectSymbol(normal ? "]" : "}");
        return result;
    }

    TokenCursor &cursor_;
    bool randomCoefficients_;
};

} // namespace

ExprPtr parseExpression(TokenCursor &cursor, bool randomCoefficients)
{
    return ExpressionParser(cursor, randomCoefficients).run();
}

} // namespace engine
