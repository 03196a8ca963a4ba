#include "ModelReader.h"

#include "ExpressionParser.h"
#include "ModelChecks.h"
#include "SourceError.h"
#include "TokenCursor.h"

#include <algorithm>
#include <optional>

namespace engine {
namespace {

constexpr std::string_view kModelTypes = "a model type ($MNL, $NL, $CNL, $NGEV, $BP or $OL)";

// Editors of the DOS era ended a text file with this byte, and so do the files Biogeme 1.0
// wrote; the reference reads nothing after it.
constexpr char kDosEndOfFile = '\x1A';

std::string_view beforeDosEndOfFile(std::string_view text)
{
    return text.substr(0, text.find(kDosEndOfFile));
}

SourcePos positionOf(std::string_view text, size_t offset)
{
    SourcePos pos{1, 1};
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++pos.line;
            pos.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++pos.column;
        }
    }
    return pos;
}

bool before(const SourcePos &a, const SourcePos &b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

class ModelReader {
public:
    ModelReader(std::string_view text, const std::string &fileName)
        : m_cursor(tokenizeModel(beforeDosEndOfFile(text), fileName), fileName)
    {
        m_context.fileName = fileName;
        const size_t end = text.find(kDosEndOfFile);
        if (end != std::string_view::npos
            && text.find_first_not_of(std::string_view("\x1A \t\r\n", 5), end) != std::string_view::npos)
            warnAt(positionOf(text, end), "the text after the end-of-file byte 0x1A is not read");
    }

    // After a syntax error the reader reads on, section by section: a model that needs what this
    // engine does not estimate is refused by that name, whatever else its file holds.
    ModelFile run()
    {
        std::optional<EngineError> firstError;
        while (m_cursor.peek().kind != TokenKind::End) {
            try {
                section();
            } catch (const EngineError &error) {
                if (!firstError)
                    firstError = error;
                while (!m_cursor.atSectionEnd())
                    m_cursor.next();
            }
        }
        if (m_spec.kind == ModelKind::Other)
            m_spec.unsupported.push_back({"model type " + m_spec.kindKeyword, m_context.kindPos});
        std::stable_sort(m_spec.unsupported.begin(), m_spec.unsupported.end(),
                         [](const UnsupportedFeature &a, const UnsupportedFeature &b) { return before(a.pos, b.pos); });
        try {
            if (firstError)
                throw *firstError;
            requireSection(m_spec.choice != nullptr, "Choice");
            requireSection(!m_spec.betas.empty(), "Beta");
            requireSection(!m_spec.utilities.empty(), "Utilities");
            checkModel(m_spec, m_context);
        } catch (const EngineError &) {
            if (!m_spec.unsupported.empty())
                throw notEstimated(m_spec.unsupported.front(), m_context.fileName);
            throw;
        }
        return std::move(m_spec);
    }

private:
    void warnAt(SourcePos pos, const std::string &message)
    {
        m_spec.warnings.push_back(errorAt(m_context.fileName, pos, message).what());
    }

    void requireSection(bool present, const std::string &name) const
    {
        if (!present)
            m_cursor.failAt(m_cursor.peek().pos, "the model has no [" + name + "] section");
    }

    void section()
    {
        const Token &header = m_cursor.peek();
        if (header.kind != TokenKind::Section)
            m_cursor.fail("a section header such as [Beta]");
        m_cursor.next();
        const std::string &name = header.text;
        if (name == "ModelDescription") {
            description();
        } else if (name == "Choice") {
            m_spec.choice = expressionSection(false);
        } else if (name == "Exclude") {
            m_spec.exclude = expressionSection(true);
        } else if (name == "Weight") {
            m_spec.weight = expressionSection(true);
        } else if (name == "Group") {
            m_spec.group = expressionSection(true);
        } else if (name == "Beta") {
            list(false, [this] { beta(); });
        } else if (name == "Utilities") {
            list(false, [this] { utility(); });
        } else if (name == "Expressions") {
            list(true, [this] { expression(); });
        } else if (name == "Model") {
            model();
        } else if (name == "Mu") {
            m_spec.mu = boundedValue();
            endOfSection();
        } else if (name == "NLNests") {
            list(true, [this] { nlNest(); });
        } else if (name == "ConstraintNestCoef") {
            list(true, [this] { nestEquality(); });
        } else if (name == "CNLNests") {
            list(true, [this] { cnlNest(); });
        } else if (name == "CNLAlpha") {
            list(true, [this] { cnlAlpha(); });
        } else if (name == "Ratios") {
            list(true, [this] { ratio(); });
        } else if (name == "LaTeX") {
            list(true, [this] { latex(); });
        } else if (name == "DataFile") {
            dataFile();
        } else if (name == "Draws") {
            m_cursor.expectInteger("the number of draws (an integer)");
            endOfSection();
        } else if (name == "Scale") {
            scale(header);
        } else if (name == "SampleEnum" || name == "IIATest" || name == "ZhengFosgerau") {
            simulationOnly(header);
        } else if (name == "ConstantProduct") {
            obsolete(header);
        } else if (name == "Box-Cox" || name == "Box-Tukey") {
            m_cursor.failAt(header.pos, "[" + name + "] is recognised but has no syntax: remove it");
        } else {
            skipUnsupported(header);
        }
    }

    // After a section's content, the next section or the end must follow.
    void endOfSection(const std::string &expected = "the next section")
    {
        if (!m_cursor.atSectionEnd())
            m_cursor.fail(expected);
    }

    bool acceptNone()
    {
        if (!m_cursor.atKeyword("$NONE"))
            return false;
        m_cursor.next();
        endOfSection();
        return true;
    }

    template<typename Entry>
    void list(bool noneAllowed, Entry entry)
    {
        if (noneAllowed && acceptNone())
            return;
        if (m_cursor.atSectionEnd())
            m_cursor.fail(noneAllowed ? "an entry or $NONE" : "an entry");
        while (!m_cursor.atSectionEnd())
            entry();
    }

    bool numberAhead() const
    {
        const auto number = [this](size_t ahead) {
            const TokenKind kind = m_cursor.peek(ahead).kind;
            return kind == TokenKind::Integer || kind == TokenKind::Real;
        };
        return number(0)
               || ((m_cursor.atSymbol("-") || m_cursor.atSymbol("+")) && number(1)
                   && m_cursor.peek(1).glued);
    }

    void description()
    {
        while (!m_cursor.atSectionEnd()) {
            const Token &line = m_cursor.peek();
            if (line.kind != TokenKind::String && line.kind != TokenKind::Name)
                m_cursor.fail("a description (a string in double quotes)");
            m_spec.description.push_back(m_cursor.next().text);
        }
    }

    ExprPtr expressionSection(bool noneAllowed)
    {
        if (noneAllowed && acceptNone())
            return nullptr;
        if (m_cursor.atSectionEnd())
            m_cursor.fail(noneAllowed ? "an expression or $NONE" : "an expression");
        ExprPtr expr = parseExpression(m_cursor);
        endOfSection("an operator or the next section");
        return expr;
    }

    BoundedValue boundedValue()
    {
        BoundedValue value;
        value.start = m_cursor.expectNumber("a start value");
        value.lower = m_cursor.expectNumber("a lower bound");
        value.upper = m_cursor.expectNumber("an upper bound");
        value.fixed = m_cursor.expectInteger("an integer status (0 estimated, 1 fixed)") != 0;
        return value;
    }

    // The reference takes the last of two entries of one name; the same entry twice is read once,
    // two different ones are left to the check of names defined twice.
    void beta()
    {
        const Token &name = m_cursor.expectName("a parameter name");
        BetaEntry entry{name.text, boundedValue(), name.pos};
        for (const BetaEntry &earlier : m_spec.betas) {
            const BoundedValue &a = earlier.value, &b = entry.value;
            if (earlier.name == entry.name && a.start == b.start && a.lower == b.lower && a.upper == b.upper
                && a.fixed == b.fixed) {
                warnAt(entry.pos, "parameter " + entry.name + " is listed again as at "
                                      + std::to_string(earlier.pos.line) + ":" + std::to_string(earlier.pos.column)
                                      + "; read once");
                return;
            }
        }
        m_spec.betas.push_back(std::move(entry));
    }

    void utility()
    {
        UtilityEntry utility;
        utility.pos = m_cursor.peek().pos;
        utility.id = m_cursor.expectInteger("an alternative id (an integer)");
        utility.name = m_cursor.expectName("the alternative's name").text;
        utility.availability = m_cursor.expectName("the availability (one name)").text;
        if (m_cursor.atKeyword("$NONE")) {
            m_cursor.next();
        } else {
            utility.terms.push_back(utilityTerm());
            // A sign against a number starts the next alternative, "+31 Car ...", as Biogeme 1.0 wrote ids.
            while (m_cursor.atSymbol("+") && !numberAhead()) {
                m_cursor.next();
                utility.terms.push_back(utilityTerm());
            }
        }
        if (!m_cursor.atSectionEnd() && !numberAhead())
            m_cursor.fail(utility.terms.empty() ? "the next alternative or the next section"
                                                : "'+', the next alternative or the next section");
        m_spec.utilities.push_back(std::move(utility));
    }

    UtilityTerm utilityTerm()
    {
        const Token &beta = m_cursor.expectName("a parameter name");
        m_context.parameterUses.push_back({beta.text, beta.pos});
        for (const auto &[open, close] : {std::pair{"[", "]"}, std::pair{"{", "}"}}) {
            if (!m_cursor.atSymbol(open))
                continue;
            const SourcePos pos = m_cursor.next().pos;
            const Token &sigma = m_cursor.expectName("the name of a standard deviation parameter");
            m_context.parameterUses.push_back({sigma.text, sigma.pos});
            m_cursor.expectSymbol(close);
            m_spec.unsupported.push_back({"random coefficients in [Utilities]", pos});
        }
        m_cursor.expectSymbol("*");
        const Token &variable = m_cursor.expectName("a variable name after '*'");
        return {beta.text, variable.text, beta.pos};
    }

    void expression()
    {
        if (m_cursor.atKeyword("$LOOP"))
            return loop();
        ExpressionDef def;
        const Token &name = m_cursor.expectName("a name to define");
        def.name = name.text;
        def.pos = name.pos;
        m_cursor.expectSymbol("=");
        def.expr = parseExpression(m_cursor);
        endOfDefinition();
        // Biogeme 1.0 wrote "AGE = AGE" for every data column into the files it generated.
        if (def.expr->op == ExprOp::Name && def.expr->name == def.name)
            return selfDefinition(def);
        // A second definition of a name replaces the first in its place, as in the reference engine.
        for (ExpressionDef &earlier : m_spec.expressions) {
            if (earlier.name == def.name) {
                earlier = std::move(def);
                return;
            }
        }
        m_spec.expressions.push_back(std::move(def));
    }

    void selfDefinition(const ExpressionDef &def)
    {
        const std::string &name = def.name;
        for (const ExpressionDef &earlier : m_spec.expressions) {
            if (earlier.name == name)
                return warnAt(def.pos, name + " = " + name + " is not read; the definition of " + name + " at "
                                           + std::to_string(earlier.pos.line) + ":" + std::to_string(earlier.pos.column)
                                           + " holds");
        }
        warnAt(def.pos, name + " = " + name + " defines " + name + " as itself: read as the data column " + name);
    }

    void endOfDefinition()
    {
        if (!m_cursor.atSectionEnd() && m_cursor.peek().kind != TokenKind::Name
            && !m_cursor.atKeyword("$LOOP"))
            m_cursor.fail("an operator, the next definition or the next section");
    }

    // $LOOP {var from to step} name = expression
    void loop()
    {
        const SourcePos pos = m_cursor.next().pos;
        m_cursor.expectSymbol("{");
        m_cursor.expectName("the loop variable");
        m_cursor.expectNumber("the loop's first value");
        m_cursor.expectNumber("the loop's last value");
        m_cursor.expectNumber("the loop's step");
        m_cursor.expectSymbol("}");
        m_cursor.expectName("a name to define");
        m_cursor.expectSymbol("=");
        parseExpression(m_cursor);
        endOfDefinition();
        m_spec.unsupported.push_back({"$LOOP in [Expressions]", pos});
    }

    void model()
    {
        const Token &keyword = m_cursor.peek();
        if (keyword.kind != TokenKind::Keyword)
            m_cursor.fail(std::string(kModelTypes));
        const std::string &text = keyword.text;
        if (text == "$MNL")
            m_spec.kind = ModelKind::MNL;
        else if (text == "$NL")
            m_spec.kind = ModelKind::NL;
        else if (text == "$CNL")
            m_spec.kind = ModelKind::CNL;
        else if (text == "$NGEV" || text == "$BP" || text == "$OL")
            m_spec.kind = ModelKind::Other;
        else
            m_cursor.fail(std::string(kModelTypes));
        m_spec.kindKeyword = text;
        m_context.kindPos = keyword.pos;
        m_cursor.next();
        endOfSection();
    }

    void nlNest()
    {
        NestEntry nest;
        const Token &name = m_cursor.expectName("a nest name");
        nest.name = name.text;
        nest.pos = name.pos;
        nest.value = boundedValue();
        std::vector<SourcePos> positions;
        do {
            positions.push_back(m_cursor.peek().pos);
            nest.members.push_back(m_cursor.expectInteger("an alternative id (an integer)"));
        } while (numberAhead());
        m_spec.nlNests.push_back(std::move(nest));
        m_context.memberPos.push_back(std::move(positions));
    }

    void nestEquality()
    {
        const Token &first = m_cursor.expectName("a nest name");
        m_cursor.expectSymbol("=");
        const Token &second = m_cursor.expectName("a nest name after '='");
        m_spec.nestEqualities.push_back({first.text, second.text, first.pos});
    }

    void cnlNest()
    {
        const Token &name = m_cursor.expectName("a nest name");
        m_spec.cnlNests.push_back({name.text, boundedValue(), {}, name.pos});
    }

    void cnlAlpha()
    {
        const Token &alternative = m_cursor.expectName("an alternative name");
        const Token &nest = m_cursor.expectName("a nest name");
        m_spec.cnlAlphas.push_back({alternative.text, nest.text, boundedValue(), alternative.pos});
    }

    void ratio()
    {
        const Token &numerator = m_cursor.expectName("a parameter name (the numerator)");
        const Token &denominator = m_cursor.expectName("a parameter name (the denominator)");
        const Token &label = m_cursor.expectName("a label for the ratio");
        m_spec.ratios.push_back({numerator.text, denominator.text, label.text, numerator.pos});
    }

    void latex()
    {
        m_cursor.expectName("a parameter name");
        if (m_cursor.peek().kind != TokenKind::String)
            m_cursor.fail("its LaTeX text in double quotes");
        m_cursor.next();
    }

    void dataFile()
    {
        if (!m_cursor.atKeyword("$COLUMNS"))
            m_cursor.fail("$COLUMNS");
        m_cursor.next();
        m_cursor.expectSymbol("=");
        m_cursor.expectInteger("the number of columns (an integer)");
        endOfSection();
    }

    // The canonical form the reference engine writes back carries "[Scale] 1 1 1 1 1": a scale
    // fixed at one changes nothing, so only other scales make the model unsupported.
    void scale(const Token &header)
    {
        if (acceptNone())
            return;
        bool identity = true;
        while (!m_cursor.atSectionEnd()) {
            m_cursor.expectInteger("a group id (an integer)");
            const BoundedValue value = boundedValue();
            identity = identity && value.fixed && value.start == 1.0;
        }
        if (!identity)
            m_spec.unsupported.push_back({"[" + header.text + "]", header.pos});
    }

    // Sections for the simulator only, which estimation ignores, as the reference does (the files
    // it writes back carry "[SampleEnum] 100" when the simulator is to run on them).
    void simulationOnly(const Token &header)
    {
        bool asked = false; // anything but $NONE and 0 ("+0" in Biogeme 1.0's files)
        while (!m_cursor.atSectionEnd()) {
            const Token &token = m_cursor.next();
            const bool nothing = (token.kind == TokenKind::Keyword && token.text == "$NONE")
                                 || (token.kind == TokenKind::Integer && token.integer == 0)
                                 || (token.kind == TokenKind::Symbol && token.text == "+");
            asked = asked || !nothing;
        }
        if (asked)
            warnAt(header.pos, "[" + header.text + "] is for simulation only; estimation ignores it");
    }

    void obsolete(const Token &header)
    {
        if (!acceptNone())
            m_cursor.failAt(header.pos, "[" + header.text + "] is obsolete and no longer supported");
    }

    void skipUnsupported(const Token &header)
    {
        if (m_cursor.atSectionEnd() || acceptNone())
            return;
        m_spec.unsupported.push_back({"[" + header.text + "]", header.pos});
        while (!m_cursor.atSectionEnd())
            m_cursor.next();
    }

    TokenCursor m_cursor;
    ModelFile m_spec;
    ReadContext m_context;
};

} // namespace

ModelFile readModel(std::string_view text, const std::string &fileName)
{
    return ModelReader(text, fileName).run();
}

} // namespace engine
