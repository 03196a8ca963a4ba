#include "ModelChecks.h"

#include "SourceError.h"

#include <map>

namespace engine {
namespace {

std::string at(SourcePos pos)
{
    return std::to_string(pos.line) + ':' + std::to_string(pos.column);
}

// Items with a name and a position; the first name seen twice is an error.
template<typename Items, typename Key>
void checkUnique(const Items &items, Key key, const std::string &what, const ReadContext &context)
{
    std::map<std::string, SourcePos> seen;
    for (const auto &item : items) {
        const auto [earlier, inserted] = seen.emplace(key(item), item.pos);
        if (!inserted)
            throw errorAt(context.fileName, item.pos,
                          what + ' ' + key(item) + " is defined more than once (first at "
                              + at(earlier->second) + ")");
    }
}

std::map<std::string, SourcePos> byName(const std::vector<NestSpec> &nests)
{
    std::map<std::string, SourcePos> names;
    for (const NestSpec &nest : nests)
        names.emplace(nest.name, nest.pos);
    return names;
}

void checkNestedLogit(const ModelSpec &spec, const ReadContext &context)
{
    checkUnique(spec.nlNests, [](const NestSpec &n) { return n.name; }, "Nest", context);
    std::map<long, const NestSpec *> nestOf;
    for (size_t n = 0; n < spec.nlNests.size(); ++n) {
        const NestSpec &nest = spec.nlNests[n];
        for (size_t m = 0; m < nest.members.size(); ++m) {
            const long id = nest.members[m];
            const SourcePos pos = context.memberPos[n][m];
            bool known = false;
            for (const UtilitySpec &utility : spec.utilities)
                known = known || utility.id == id;
            if (!known)
                throw errorAt(context.fileName, pos, "Alternative " + std::to_string(id) + " is unknown");
            const auto [other, inserted] = nestOf.emplace(id, &nest);
            if (!inserted)
                throw errorAt(context.fileName, pos,
                              "Alternative " + std::to_string(id) + " is in nest " + other->second->name
                                  + " and in nest " + nest.name + ": an alternative belongs to one nest");
        }
    }
    std::string missing;
    for (const UtilitySpec &utility : spec.utilities) {
        if (nestOf.count(utility.id) == 0)
            missing += (missing.empty() ? "" : ",") + std::to_string(utility.id);
    }
    if (!missing.empty())
        throw errorAt(context.fileName, context.kindPos,
                      "Alternative(s) not assigned to any nest: " + missing);
}

void checkCrossNested(const ModelSpec &spec, const ReadContext &context)
{
    checkUnique(spec.cnlNests, [](const NestSpec &n) { return n.name; }, "Nest", context);
    checkUnique(spec.cnlAlphas, [](const CnlAlphaSpec &a) { return a.alternative + ' ' + a.nest; },
                "Alpha of alternative and nest", context);
    const auto nests = byName(spec.cnlNests);
    for (const CnlAlphaSpec &alpha : spec.cnlAlphas) {
        bool known = false;
        for (const UtilitySpec &utility : spec.utilities)
            known = known || utility.name == alpha.alternative;
        if (!known)
            throw errorAt(context.fileName, alpha.pos, "Alternative " + alpha.alternative + " is unknown");
        if (nests.count(alpha.nest) == 0)
            throw errorAt(context.fileName, alpha.pos, "Nest " + alpha.nest + " is unknown");
    }
}

void checkNestEqualities(const ModelSpec &spec, const ReadContext &context)
{
    std::map<std::string, SourcePos> nests;
    if (spec.kind != ModelKind::CNL)
        nests = byName(spec.nlNests);
    if (spec.kind != ModelKind::NL)
        nests.merge(byName(spec.cnlNests));
    for (const NestEquality &equality : spec.nestEqualities) {
        for (const std::string *name : {&equality.first, &equality.second}) {
            if (nests.count(*name) == 0)
                throw errorAt(context.fileName, equality.pos, "Nest " + *name + " is unknown");
        }
    }
}

} // namespace

void checkModel(const ModelSpec &spec, const ReadContext &context)
{
    checkUnique(spec.betas, [](const BetaSpec &b) { return b.name; }, "Parameter", context);
    checkUnique(spec.utilities, [](const UtilitySpec &u) { return u.name; }, "Alternative", context);
    checkUnique(spec.utilities, [](const UtilitySpec &u) { return std::to_string(u.id); },
                "Alternative id", context);
    std::map<std::string, SourcePos> betas;
    for (const BetaSpec &beta : spec.betas)
        betas.emplace(beta.name, beta.pos);
    for (const NameUse &use : context.parameterUses) {
        if (betas.count(use.name) == 0)
            throw errorAt(context.fileName, use.pos, "Parameter " + use.name + " is unknown");
    }
    if (spec.kind == ModelKind::NL)
        checkNestedLogit(spec, context);
    if (spec.kind == ModelKind::CNL)
        checkCrossNested(spec, context);
    checkNestEqualities(spec, context);
}

} // namespace engine
