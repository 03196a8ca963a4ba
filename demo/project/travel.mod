// travel.mod -- Quillbrook demo project
// Choice of travel mode (car, bus, train) for the made-up trips of travel.dat
// (tools/demo-data/make-travel-data.py draws them from known parameters).
// Multinomial logit: generic time and cost coefficients, constants for
// bus and train (car is the reference), and a car bonus for men.
// travel_nested.mod is the same model with bus and train in one nest.

[ModelDescription]
"Demo: mode choice between car, bus and train, multinomial logit"

[Choice]
CHOICE

[Beta]
// Name        Value   LowerBound  UpperBound  status (0=variable, 1=fixed)
ASC_CAR        0.0     -10.0       10.0        1
ASC_BUS        0.0     -10.0       10.0        0
ASC_TRAIN      0.0     -10.0       10.0        0
B_TIME         0.0     -10.0       10.0        0
B_COST         0.0     -10.0       10.0        0
B_MALE_CAR     0.0     -10.0       10.0        0

[Utilities]
// Id  Name    Avail      linear-in-parameter expression
1      Car     AV_CAR     ASC_CAR * one + B_TIME * TT_CAR_H + B_COST * COST_CAR + B_MALE_CAR * MALE
2      Bus     AV_BUS     ASC_BUS * one + B_TIME * TT_BUS_H + B_COST * COST_BUS
3      Train   AV_TRAIN   ASC_TRAIN * one + B_TIME * TT_TRAIN_H + B_COST * COST_TRAIN

[Expressions]
// Travel times are recorded in minutes; the model uses hours.
one = 1
TT_CAR_H = TT_CAR / 60
TT_BUS_H = TT_BUS / 60
TT_TRAIN_H = TT_TRAIN / 60

[Exclude]
// Keep commuting (1) and leisure (2) trips only.
( PURPOSE != 1 ) * ( PURPOSE != 2 )

[Model]
$MNL
