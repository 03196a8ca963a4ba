#include "LinearConstraintParser.h"

namespace engine {

namespace {

bool atNumber(const TokenCursor &cursor)
{
    const TokenKind kind = cursor.peek().kind;
    return kind == TokenKind::Integer || kind == TokenKind::Real
        || ((cursor.atSymbol("-") || cursor.atSymbol("+")) && cursor.peek(1).glued
            && (cursor.peek(1).kind == TokenKind::Integer || cursor.peek(1).kind == TokenKind::Real));
}

void skipNetworkTerm(TokenCursor &cursor, std::optional<SourcePos> &networkTerm)
{
    if (!networkTerm)
        networkTerm = cursor.peek().pos;
    cursor.expectSymbol("(");
    cursor.expectName("a network node name");
    cursor.expectSymbol(",");
    cursor.expectName("a network node name");
    cursor.expectSymbol(")");
}

void term(TokenCursor &cursor, double sign, LinearConstraintEntry &entry, std::optional<SourcePos> &networkTerm)
{
    if (cursor.atSymbol("(")) {
        skipNetworkTerm(cursor, networkTerm);
        return;
    }
    LinearConstraintTerm t;
    t.pos = cursor.peek().pos;
    if (atNumber(cursor)) {
        t.coefficient = cursor.expectNumber("a coefficient");
        cursor.expectSymbol("*");
    }
    t.coefficient *= sign;
    t.parameter = cursor.expectName("a parameter name").text;
    entry.terms.push_back(std::move(t));
}

} // namespace

LinearConstraintEntry parseLinearConstraint(TokenCursor &cursor, std::optional<SourcePos> &networkTerm)
{
    LinearConstraintEntry entry;
    entry.pos = cursor.peek().pos;
    double sign = 1.0;
    if (cursor.atSymbol("-") && !atNumber(cursor)) {
        cursor.next();
        sign = -1.0;
    }
    term(cursor, sign, entry, networkTerm);
    while (cursor.atSymbol("+") || cursor.atSymbol("-")) {
        sign = cursor.next().text == "-" ? -1.0 : 1.0;
        term(cursor, sign, entry, networkTerm);
    }
    if (cursor.atSymbol("<="))
        entry.relation = ConstraintRelation::AtMost;
    else if (cursor.atSymbol(">="))
        entry.relation = ConstraintRelation::AtLeast;
    else if (cursor.atSymbol("="))
        entry.relation = ConstraintRelation::Equal;
    else
        cursor.fail("'+', '-', '<=', '=' or '>='");
    cursor.next();
    entry.bound = cursor.expectNumber("a number after the relation");
    return entry;
}

} // namespace engine
