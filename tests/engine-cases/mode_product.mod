// Mode choice in willingness-to-pay space: the time coefficient is B_COST times a value of time VOT.
[Choice]
choice
[Beta]
// name     start lower upper status
ASC_CAR     0     -10   10    1
ASC_BUS     0     -10   10    0
ASC_RAIL    0     -10   10    0
B_COST      0     -10   10    0
VOT         1     -10   10    0
B_INC_BUS   0     -10   10    0
[Utilities]
1  Car   av1  ASC_CAR * one + B_COST * c1
2  Bus   av2  ASC_BUS * one + B_COST * c2 + B_INC_BUS * inc
3  Rail  av3  ASC_RAIL * one + B_COST * c3
[GeneralizedUtilities]
1 B_COST * VOT * tt1_h
2 B_COST * VOT * tt2_h
3 B_COST * VOT * tt3_h
[Expressions]
one = 1
tt1_h = tt1 / 60
tt2_h = tt2 / 60
tt3_h = tt3 / 60
[Exclude]
purpose == 3
[Model]
$MNL
