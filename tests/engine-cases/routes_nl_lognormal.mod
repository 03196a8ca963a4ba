// routes_nl with a time coefficient of one sign, - exp( B_T ), and weighted observations.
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
1 R1 one ASC1 * one + B_C * c1
2 R2 one ASC2 * one + B_C * c2
3 R3 one ASC3 * one + B_C * c3
4 R4 one ASC4 * one + B_C * c4
5 R5 av5 ASC5 * one + B_C * c5
[GeneralizedUtilities]
1 - exp( B_T ) * t1
2 - exp( B_T ) * t2
3 - exp( B_T ) * t3
4 - exp( B_T ) * t4
5 - exp( B_T ) * t5
[Expressions]
one = 1
w = 0.5 + 0.25 * seg
[Weight]
w
[Model]
$NL
[NLNests]
NORTH  1 1 10 0  1 2
SOUTH  1 1 10 0  3 4
DIRECT 1 1 10 1  5
