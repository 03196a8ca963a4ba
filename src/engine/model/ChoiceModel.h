#pragma once
// The model ready to estimate: alternatives in name order, their linear utilities, the nests.

#include "ExpressionProgram.h"
#include "ModelFile.h"
#include "ParameterConstraints.h"
#include "Parameters.h"

#include <string>
#include <vector>

namespace engine {

struct UtilityTermRef {
    int parameter; // index in the parameter table
    int variable;  // index in ChoiceModel::variables
};

struct Alternative {
    long id = 0;
    std::string name;
    std::string availability;
    std::vector<UtilityTermRef> terms;
    std::string termsText; // "B1 * x1 + B2 * x2", or "$NONE"
    int generalized = -1;  // its output in ChoiceModel::program; -1: none
    std::string generalizedText; // as the report prints it
};

struct NestMember {
    int alternative = -1; // index into ChoiceModel::alternatives
    int alpha = -1;       // parameter of its membership weight (cross-nested); -1: weight 1
};

struct Nest {
    std::string name;
    int parameter = -1;
    std::vector<NestMember> members;
};

struct ChoiceModel {
    ModelKind kind = ModelKind::MNL;
    ParameterTable parameters;
    std::vector<Alternative> alternatives; // sorted by name
    std::vector<Nest> nests;
    int mu = -1; // index of the homogeneity parameter, NL and CNL
    std::vector<std::string> variables; // the names the utilities read from the data, each once
    std::vector<SourcePos> variableUses; // where each is first read
    ExpressionProgram program; // the generalized utilities, one output each
    std::vector<std::pair<long, int>> scales; // group id and its scale parameter, by group id
    std::vector<ParameterConstraint> constraints; // of [LinearConstraints]

    int alternativeWithId(long id) const; // -1 when none
    bool nested() const { return kind != ModelKind::MNL; }
    bool scaled() const; // some scale is estimated or other than 1
    // Linear utilities, no scale: the multinomial logit whose Hessian has a closed form.
    bool simpleLogit() const { return kind == ModelKind::MNL && program.empty() && !scaled(); }
};

// Refuses what this engine does not estimate, checks what the reader cannot (unused parameters,
// bounds, nests held equal) and lays the model
// out for estimation. Adjustments a user should know of (a start moved into its bounds) go
// to `warnings`.
ChoiceModel compileModel(const ModelFile &modelFile, double minimumMu, std::vector<std::string> &warnings);

} // namespace engine
