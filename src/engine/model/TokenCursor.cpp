#include "TokenCursor.h"

#include "SourceError.h"

#include <algorithm>

namespace engine {

TokenCursor::TokenCursor(std::vector<Token> tokens, const std::string &fileName)
    : tokens_(std::move(tokens)), fileName_(fileName)
{
}

const Token &TokenCursor::peek(size_t ahead) const
{
    // The lexer always ends the list with End, so the last token answers every look past it.
    return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
}

const Token &TokenCursor::next()
{
    const Token &token = peek();
    if (at_ < tokens_.size() - 1)
        ++at_;
    return token;
}

bool TokenCursor::atSymbol(std::string_view symbol, size_t ahead) const
{
    const Token &token = peek(ahead);
    return token.kind == TokenKind::Symbol && token.text == symbol;
}

bool TokenCursor::atKeyword(std::string_view keyword) const
{
    return peek().kind == TokenKind::Keyword && peek().text == keyword;
}

bool TokenCursor::atSectionEnd() const
{
    return peek().kind == TokenKind::Section || peek().kind == TokenKind::End;
}

void TokenCursor::fail(const std::string &expected) const
{
    if (peek().kind == TokenKind::Invalid)
        failAt(peek().pos, peek().text);
    // Where a bracket cannot be, [word] is a mistyped header rather than a stray bracket.
    if (atSymbol("[") && peek(1).kind == TokenKind::Name && peek(1).glued && atSymbol("]", 2)
        && peek(2).glued)
        failAt(peek().pos, "unknown section [" + peek(1).text + "]");
    failAt(peek().pos, "expected " + expected + ", found " + describeToken(peek()));
}

void TokenCursor::failAt(SourcePos pos, const std::string &message) const
{
    throw errorAt(fileName_, pos, message);
}

void TokenCursor::expectSymbol(std::string_view symbol)
{
    if (!atSymbol(symbol))
        fail("'" + std::string(symbol) + "'");
    next();
}

const Token &TokenCursor::expectName(const std::string &what)
{
    if (peek().kind != TokenKind::Name)
        fail(what);
    return next();
}

int TokenCursor::signAhead() const
{
    const Token &after = peek(1);
    const bool number = after.kind == TokenKind::Integer || after.kind == TokenKind::Real;
    if (!number || !after.glued)
        return 0;
    return atSymbol("-") ? -1 : atSymbol("+") ? 1 : 0;
}

double TokenCursor::expectNumber(const std::string &what)
{
    const int sign = signAhead();
    if (sign != 0)
        next();
    if (peek().kind != TokenKind::Integer && peek().kind != TokenKind::Real)
        fail(what);
    return sign < 0 ? -next().number : next().number;
}

long TokenCursor::expectInteger(const std::string &what)
{
    const int sign = signAhead();
    if (sign != 0)
        next();
    if (peek().kind != TokenKind::Integer)
        fail(what);
    return sign < 0 ? -next().integer : next().integer;
}

} // namespace engine
