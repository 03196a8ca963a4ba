#!/usr/bin/env python3
"""Writes the demo's made-up panel data file, demo/project/commute.dat.

    tools/demo-data/make-commute-data.py > demo/project/commute.dat

Each of 300 commuters answers 8 stated-preference questions: car (1), bus (2)
or train (3), with times and costs that vary from question to question. Each
commuter has a value of time of his own: the time coefficient is normal over
the commuters, with the mean and standard deviation fixed below, and the same
in all his answers. The demo's mixed logit (commute_mixed.mod) should recover
them within a few standard errors; a plain logit on the same data finds a
time coefficient shrunk towards zero.

Standard library only, seeded: the same file on every run. The lines end in
CR LF, as files written by the program do.
"""

import math
import random

SEED = 20261217
COMMUTERS = 300
QUESTIONS = 8

# The true parameters; car is the reference. Times in hours, costs in currency units.
ASC_BUS = -0.8
ASC_TRAIN = -0.3
B_TIME_MEAN = -2.5
B_TIME_SD = 1.2
B_COST = -0.3

COLUMNS = ["ID", "QUESTION", "CHOICE", "AV_TRAIN", "TT_CAR", "TT_BUS", "TT_TRAIN", "COST_CAR", "COST_BUS",
           "COST_TRAIN"]


def main():
    rng = random.Random(SEED)
    lines = ["\t".join(COLUMNS)]
    for person in range(1, COMMUTERS + 1):
        b_time = rng.gauss(B_TIME_MEAN, B_TIME_SD)
        distance = rng.uniform(5, 40)
        for question in range(1, QUESTIONS + 1):
            tt_car = round(distance * rng.uniform(1.0, 3.0))
            tt_bus = round(distance * rng.uniform(1.5, 4.0) + rng.randint(5, 15))
            tt_train = round(distance * rng.uniform(0.8, 2.5) + rng.randint(5, 20))
            cost_car = round(0.15 * distance + rng.uniform(1.0, 6.0), 1)
            cost_bus = round(1.0 + 0.05 * distance + rng.uniform(0.0, 2.0), 1)
            cost_train = round(2.0 + 0.08 * distance + rng.uniform(0.0, 3.0), 1)
            train = rng.random() < 0.9
            utilities = {
                1: b_time * tt_car / 60 + B_COST * cost_car,
                2: ASC_BUS + b_time * tt_bus / 60 + B_COST * cost_bus,
                3: ASC_TRAIN + b_time * tt_train / 60 + B_COST * cost_train,
            }
            # The largest utility plus a Gumbel error, among the alternatives offered.
            offered = [1, 2, 3] if train else [1, 2]
            choice = max(offered, key=lambda j: utilities[j] - math.log(-math.log(rng.random())))
            values = [person, question, choice, int(train), tt_car, tt_bus, tt_train, f"{cost_car:.1f}",
                      f"{cost_bus:.1f}", f"{cost_train:.1f}"]
            lines.append("\t".join(str(v) for v in values))
    print("\r\n".join(lines), end="\r\n")


if __name__ == "__main__":
    main()
