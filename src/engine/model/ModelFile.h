#pragma once
// A model file as read: every section the engine estimates from, in the order written.

#include "Expression.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class ModelKind { MNL, NL, CNL, Other };

// start lower upper status, as [Beta], [Mu] and the nest sections write them.
struct BoundedValue {
    double start = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    bool fixed = false; // status other than 0
};

struct BetaEntry {
    std::string name;
    BoundedValue value;
    SourcePos pos;
};

// parameter * variable, one term of a linear utility.
struct UtilityTerm {
    std::string beta;
    std::string variable;
    SourcePos pos;
};

struct UtilityEntry {
    long id = 0;
    std::string name;
    std::string availability;
    std::vector<UtilityTerm> terms; // empty for $NONE
    SourcePos pos;
};

// id expression: a part of an alternative's utility that may be any expression of the parameters.
struct GeneralizedUtilityEntry {
    long id = 0;
    ExprPtr expr;
    SourcePos pos;
};

// group start lower upper status: the scale of every utility of the group's observations.
struct ScaleEntry {
    long group = 0;
    BoundedValue value;
    SourcePos pos;
};

struct ExpressionDef {
    std::string name;
    ExprPtr expr;
    SourcePos pos;
};

struct NestEntry {
    std::string name;
    BoundedValue value;
    std::vector<long> members; // alternative ids; empty in [CNLNests]
    SourcePos pos;
};

struct NestEquality {
    std::string first;
    std::string second;
    SourcePos pos;
};

struct CnlAlphaEntry {
    std::string alternative; // alternative name
    std::string nest;
    BoundedValue value;
    SourcePos pos;
};

struct RatioEntry {
    std::string numerator;
    std::string denominator;
    std::string label;
    SourcePos pos;
};

// One entry of [LinearConstraints]: sum of coefficient * parameter, a relation, a number.
enum class ConstraintRelation { AtMost, Equal, AtLeast };

struct LinearConstraintTerm {
    double coefficient = 1.0;
    std::string parameter;
    SourcePos pos;
};

struct LinearConstraintEntry {
    std::vector<LinearConstraintTerm> terms;
    ConstraintRelation relation = ConstraintRelation::Equal;
    double bound = 0.0;
    SourcePos pos;
};

// A section, or a construct inside one, that the grammar accepts but this engine does not estimate.
struct UnsupportedFeature {
    std::string what; // e.g. "[PanelData]", "random coefficients in [Utilities]", "$LOOP in [Expressions]"
    SourcePos pos;
};

struct ModelFile {
    std::string fileName; // as given to readModel: where every message about the model points
    std::vector<std::string> description;
    ExprPtr choice;
    std::vector<BetaEntry> betas;
    std::vector<UtilityEntry> utilities;
    std::vector<GeneralizedUtilityEntry> generalizedUtilities;
    std::vector<ExpressionDef> expressions;
    ExprPtr exclude;
    ExprPtr weight;
    ExprPtr group;
    std::vector<ScaleEntry> scales;
    std::optional<ModelKind> kind;
    std::string kindKeyword; // as written, e.g. "$NGEV", for messages
    std::optional<BoundedValue> mu;
    std::vector<NestEntry> nlNests;
    std::vector<NestEquality> nestEqualities;
    std::vector<NestEntry> cnlNests;
    std::vector<CnlAlphaEntry> cnlAlphas;
    std::vector<RatioEntry> ratios;
    std::vector<LinearConstraintEntry> linearConstraints;
    std::vector<UnsupportedFeature> unsupported; // in the order of the file
    std::vector<std::string> warnings;           // "FILE:LINE:COLUMN: ...", for the log
};

} // namespace engine
