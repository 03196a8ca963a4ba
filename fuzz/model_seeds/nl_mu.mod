// Nested logit normalised at the nests, the root mu estimated, with a generalized part.
[Choice]
choice
[Beta]
ASC1 0 -10 10 1
ASC2 0 -10 10 0
B_T  0 -10 10 0
B_C  0 -10 10 0
[Utilities]
1 R1 one ASC1 * one + B_C * c1
2 R2 one ASC2 * one + B_C * c2
3 R3 av3 $NONE
[GeneralizedUtilities]
1 - exp( B_T ) * t1
2 - exp( B_T ) * t2
3 B_C * c3 - exp( B_T ) * t3
[Expressions]
one = 1
[Model]
$NL
[Mu]
0.8 0.05 1 0
[NLNests]
ROAD 1 1 10 1 1 2
RAIL 1 1 10 1 3
