[Choice]
choice
[Beta]
ASC_CAR 0 -10 10 0 ; ASC_RAIL 0 -10 10 0
B_TIME  0 -10 10 0
[Utilities]
1 Car  av1 ASC_CAR*one+B_TIME*tt1
2 Bus  av2 B_TIME * tt2
3 Rail av3 ASC_RAIL * one + B_TIME * tt3
[Expressions]
one = 1
tt3 = max(tt3_raw , 0) + exp (-2 * x) - LOG(y) % 2
[Model]
$NL
[Mu]
1 0.00001 1 1
[NLNests]
PUBLIC  1 1 10 0 2 3
PRIVATE 1 1 10 1 1
[ConstraintNestCoef]
$NONE
[Ratios]
B_TIME ASC_CAR ratio
[Latex]
B_TIME "\beta_t"
[DataFile]
$COLUMNS = 9
[Draws]
150
