// commute_mixed.mod -- Quillbrook demo project
// Choice of commuting mode (car, bus, train) in the made-up stated-preference
// answers of commute.dat: 300 commuters, 8 questions each
// (tools/demo-data/make-commute-data.py draws them from known parameters).
// Mixed logit for panel data: the time coefficient is normal over the
// commuters, B_TIME [ B_TIME_S ], and the same in all of one commuter's
// answers ([PanelData]); constants for bus and train, a generic cost.

[ModelDescription]
"Demo: commuting mode, mixed logit for panel data (a value of time of each commuter's own)"

[Choice]
CHOICE

[Beta]
// Name        Value   LowerBound  UpperBound  status (0=variable, 1=fixed)
ASC_CAR        0.0     -10.0       10.0        1
ASC_BUS        0.0     -10.0       10.0        0
ASC_TRAIN      0.0     -10.0       10.0        0
B_TIME         0.0     -10.0       10.0        0
B_TIME_S       0.5     -10.0       10.0        0
B_COST         0.0     -10.0       10.0        0

[Utilities]
// Id  Name    Avail      linear-in-parameter expression
1      Car     one        ASC_CAR * one + B_TIME [ B_TIME_S ] * TT_CAR_H + B_COST * COST_CAR
2      Bus     one        ASC_BUS * one + B_TIME [ B_TIME_S ] * TT_BUS_H + B_COST * COST_BUS
3      Train   AV_TRAIN   ASC_TRAIN * one + B_TIME [ B_TIME_S ] * TT_TRAIN_H + B_COST * COST_TRAIN

[Expressions]
// Travel times are recorded in minutes; the model uses hours.
one = 1
TT_CAR_H = TT_CAR / 60
TT_BUS_H = TT_BUS / 60
TT_TRAIN_H = TT_TRAIN / 60

[PanelData]
// The commuter, and the random coefficient drawn once for all his answers.
ID
B_TIME_B_TIME_S

[Draws]
1000

[Model]
$MNL
