#pragma once
// Tokens of a model file. Unlike Biogeme's scanner, a name ends at the first character that cannot
// continue it, so `beta*x`, `log(x)` and `x;` read as they look; `-` stays a name character.

#include "Expression.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TokenKind {
    End,
    Name,    // letter or _, then letters, digits, _ or -
    Integer, // digits only; a sign is a separate Symbol token
    Real,    // digits with a point and/or an exponent
    Time,    // hh:mm:ss, value in seconds
    String,  // text between double quotes, quotes removed
    Keyword, // $ and capitals, e.g. $NONE
    Section, // a known bracketed header; text is its canonical name without brackets
    Symbol,  // operator or punctuation
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // as written (canonical for Section)
    double number = 0.0;
    long integer = 0;
    SourcePos pos;
    bool glued = false; // nothing (no blank, no comment) between the previous token and this one
};

// Throws EngineError "FILE:LINE:COLUMN: ..." on a character no token starts with, an unterminated
// string or comment, an unknown $ keyword or a number out of range. The last token is End.
std::vector<Token> tokenizeModel(std::string_view text, const std::string &fileName);

// How a token is named in messages: name 'x', number '2.5', '(' , end of file, ...
std::string describeToken(const Token &token);

} // namespace engine
