#!/usr/bin/env python3
"""Writes the demo's made-up data file, demo/project/travel.dat.

    tools/demo-data/make-travel-data.py > demo/project/travel.dat

Each of the 400 trips chooses car (1), bus (2) or train (3) with the
probabilities of a nested logit whose parameters are fixed below, so the demo's
two models have known answers: the nested model (travel_nested.mod) should
recover them within a few standard errors, the multinomial one (travel.mod)
finds coefficients of the same signs and size, shrunk where the nest
correlates bus and train. Trips of purpose 3 are excluded by both models.

Standard library only, seeded: the same file on every run. The lines end in
CR LF, as files written by the program do.
"""

import math
import random

SEED = 20240612
ROWS = 400

# The true parameters; ASC_CAR is the reference (0). Times enter the
# utilities in hours, costs in currency units.
ASC_BUS = -0.6
ASC_TRAIN = -0.2
B_TIME = -2.0
B_COST = -0.25
B_MALE_CAR = 0.5
# Nest coefficient of the public nest {bus, train}, in the engine's
# convention (the root is 1, so the logsum coefficient is 1 / 2.0).
MU_PUBLIC = 2.0

NESTS = {"PRIVATE": (1.0, [1]), "PUBLIC": (MU_PUBLIC, [2, 3])}

COLUMNS = ["ID", "CHOICE", "AV_CAR", "AV_BUS", "AV_TRAIN", "TT_CAR", "TT_BUS", "TT_TRAIN",
           "COST_CAR", "COST_BUS", "COST_TRAIN", "MALE", "AGE", "INCOME", "PURPOSE"]


def nested_logit_probabilities(utilities, available):
    """P(i) = exp(mu_m V_i) / S_m * S_m^(1/mu_m) / sum_l S_l^(1/mu_l)."""
    nest_sums = {}
    for name, (mu, members) in NESTS.items():
        total = sum(math.exp(mu * utilities[i]) for i in members if available[i])
        if total > 0:
            nest_sums[name] = (mu, members, total)
    denominator = sum(total ** (1.0 / mu) for mu, _, total in nest_sums.values())
    probabilities = {}
    for mu, members, total in nest_sums.values():
        nest_share = total ** (1.0 / mu) / denominator
        for i in members:
            if available[i]:
                probabilities[i] = math.exp(mu * utilities[i]) / total * nest_share
    return probabilities


def draw(probabilities, u):
    cumulated = 0.0
    for alternative in sorted(probabilities):
        cumulated += probabilities[alternative]
        if u < cumulated:
            return alternative
    return max(probabilities)


def main():
    rng = random.Random(SEED)
    lines = ["\t".join(COLUMNS)]
    for row in range(1, ROWS + 1):
        tt_car = rng.randint(10, 90)
        tt_bus = round(tt_car * rng.uniform(1.1, 1.9) + rng.randint(5, 15))
        tt_train = round(tt_car * rng.uniform(0.6, 1.3) + rng.randint(5, 20))
        cost_car = round(0.12 * tt_car + rng.uniform(0.5, 2.5), 1)
        cost_bus = round(1.0 + 0.04 * tt_bus + rng.uniform(0.0, 1.0), 1)
        cost_train = round(1.5 + 0.08 * tt_train + rng.uniform(0.0, 2.0), 1)
        male = int(rng.random() < 0.5)
        age = rng.randint(18, 80)
        income = rng.randint(1, 4)
        purpose = rng.choices([1, 2, 3], weights=[5, 4, 1])[0]
        available = {1: rng.random() < 0.88, 2: True, 3: rng.random() < 0.92}

        utilities = {
            1: B_TIME * tt_car / 60 + B_COST * cost_car + B_MALE_CAR * male,
            2: ASC_BUS + B_TIME * tt_bus / 60 + B_COST * cost_bus,
            3: ASC_TRAIN + B_TIME * tt_train / 60 + B_COST * cost_train,
        }
        choice = draw(nested_logit_probabilities(utilities, available), rng.random())
        values = [row, choice, int(available[1]), int(available[2]), int(available[3]),
                  tt_car, tt_bus, tt_train, f"{cost_car:.1f}", f"{cost_bus:.1f}",
                  f"{cost_train:.1f}", male, age, income, purpose]
        lines.append("\t".join(str(v) for v in values))
    print("\r\n".join(lines), end="\r\n")


if __name__ == "__main__":
    main()
