#pragma once
// Reading position in a model file's tokens, with the "expected X, found Y" errors of the parser.

#include "ModelLexer.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TokenCursor {
public:
    TokenCursor(std::vector<Token> tokens, const std::string &fileName);

    const Token &peek(size_t ahead = 0) const;
    const Token &next();

    bool atSymbol(std::string_view symbol, size_t ahead = 0) const;
    bool atKeyword(std::string_view keyword) const;
    bool atSectionEnd() const; // the next section header or the end of the file

    [[noreturn]] void fail(const std::string &expected) const;
    [[noreturn]] void failAt(SourcePos pos, const std::string &message) const;

    void expectSymbol(std::string_view symbol);
    const Token &expectName(const std::string &what);
    // A number, with a sign written against it as in -1.5 (a detached sign is not part of it).
    double expectNumber(const std::string &what);
    long expectInteger(const std::string &what);

private:
    int signAhead() const; // +1 or -1 when a sign is glued to the number after it, else 0

    std::vector<Token> tokens_;
    std::string fileName_;
    size_t at_ = 0;
};

} // namespace engine
