// Weighted mode choice with alternatives unavailable in some rows, generalized utilities (a
// lognormal time coefficient, a Box-Cox cost, a product of parameters), a fixed parameter inside an
// expression, two purposes with the second's scale estimated, and a variable that is infinite
// where its alternative is not available, in a linear term and in an expression: for the
// derivatives' tests.
[Choice]
choice
[Beta]
ASC_CAR     0     -10   10    1
ASC_BUS     0     -10   10    0
ASC_RAIL    0     -10   10    0
B_TIME      0     -10   10    0
B_COST      0     -10   10    0
LAMBDA      0.5   0.05  3     0
B_INC_BUS   0.2   -10   10    1
VOT         1     -10   10    0
[Utilities]
1  Car   av1  ASC_CAR * one + B_COST * lc1
2  Bus   av2  ASC_BUS * one
3  Rail  av3  ASC_RAIL * one
[GeneralizedUtilities]
1 - exp( B_TIME ) * tt1_h + B_COST * ( c1 ^ LAMBDA - 1 ) / LAMBDA + VOT * lc1
2 - exp( B_TIME ) * tt2_h + B_COST * ( c2 ^ LAMBDA - 1 ) / LAMBDA + B_INC_BUS * VOT * inc
3 B_COST * VOT * tt3_h + B_COST * ( c3 ^ LAMBDA - 1 ) / LAMBDA
[Expressions]
one = 1
tt1_h = tt1 / 60
lc1 = log( c1 * av1 )
tt2_h = tt2 / 60
tt3_h = tt3 / 60
[Weight]
w
[Group]
purpose
[Scale]
1 1 1    1  1
2 1 0.05 10 0
[Exclude]
purpose == 3
[Model]
$MNL
