// Mode choice with a Box-Cox transform of the cost, ( c ^ LAMBDA - 1 ) / LAMBDA, its LAMBDA estimated.
[Choice]
choice
[Beta]
// name     start lower upper status
ASC_CAR     0     -10   10    1
ASC_BUS     0     -10   10    0
ASC_RAIL    0     -10   10    0
B_TIME      0     -10   10    0
B_COST      0     -10   10    0
LAMBDA      0.5   0.05  3     0
[Utilities]
1  Car   av1  ASC_CAR * one + B_TIME * tt1_h
2  Bus   av2  ASC_BUS * one + B_TIME * tt2_h
3  Rail  av3  ASC_RAIL * one + B_TIME * tt3_h
[GeneralizedUtilities]
1 B_COST * ( c1 ^ LAMBDA - 1 ) / LAMBDA
2 B_COST * ( c2 ^ LAMBDA - 1 ) / LAMBDA
3 B_COST * ( c3 ^ LAMBDA - 1 ) / LAMBDA
[Expressions]
one = 1
tt1_h = tt1 / 60
tt2_h = tt2 / 60
tt3_h = tt3 / 60
[Exclude]
purpose == 3
[Model]
$MNL
