#pragma once
// The model ready to estimate: alternatives in name order, their linear utilities, the nests.

#include "ModelFile.h"
#include "ParameterConstraints.h"
#include "Parameters.h"

#include <string>
#include <vector>

namespace engine {

struct UtilityTermRef {
    int parameter;   // index in the parameter table: the mean of a random coefficient
    int variable;    // index in ChoiceModel::variables
    int random = -1; // index in ChoiceModel::random, or -1 for a fixed coefficient
};

// One random coefficient, however many terms it multiplies: one draw per observation, or per
// individual when [PanelData] lists it.
struct RandomCoefficient {
    std::string name; // MEAN_SPREAD, as [PanelData] and the report name it
    int mean = -1;    // parameter indices
    int spread = -1;
    Distribution distribution = Distribution::Normal;
    bool perIndividual = false;
};

struct Alternative {
    long id = 0;
    std::string name;
    std::string availability;
    std::vector<UtilityTermRef> terms;
    std::string termsText; // "B1 * x1 + B2 * x2", or "$NONE"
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
    std::vector<std::string> variables; // the names the utility terms multiply, each once
    std::vector<ParameterConstraint> constraints; // of [LinearConstraints]
    std::vector<RandomCoefficient> random;        // in the order of their first use
    long draws = 150;
    bool panel = false;

    int alternativeWithId(long id) const; // -1 when none
    bool nested() const { return kind != ModelKind::MNL; }
    bool simulated() const { return !random.empty() || panel; }
};

// Refuses what this engine does not estimate, checks what the reader cannot (unused parameters,
// bounds, nests held equal) and lays the model
// out for estimation. Adjustments a user should know of (a start moved into its bounds) go
// to `warnings`.
ChoiceModel compileModel(const ModelFile &modelFile, double minimumMu, std::vector<std::string> &warnings);

} // namespace engine
