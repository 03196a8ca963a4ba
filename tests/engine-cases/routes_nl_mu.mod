// Nested logit normalised at the nests: every nest coefficient fixed at 1, the root mu estimated below 1.
[Choice]
choice
[Beta]
ASC1  0 -10 10 1
ASC2  0 -10 10 0
ASC3  0 -10 10 0
ASC4  0 -10 10 0
ASC5  0 -10 10 0
B_T   0 -10 10 0
B_C   0 -10 10 0
[Utilities]
1 R1 one ASC1 * one + B_T * t1 + B_C * c1
2 R2 one ASC2 * one + B_T * t2 + B_C * c2
3 R3 one ASC3 * one + B_T * t3 + B_C * c3
4 R4 one ASC4 * one + B_T * t4 + B_C * c4
5 R5 av5 ASC5 * one + B_T * t5 + B_C * c5
[Expressions]
one = 1
[Model]
$NL
[Mu]
0.8 0.05 1 0
[NLNests]
NORTH  1 1 10 1  1 2
SOUTH  1 1 10 1  3 4
DIRECT 1 1 10 1  5
