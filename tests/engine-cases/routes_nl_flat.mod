// Nested logit whose one estimated nest starts at its bound 1.0, with a flat direction: R5 is
// available only where it is chosen, so ASC5 runs to its bound and the nest coefficient and the
// time and cost coefficients can trade off almost freely.
[ModelDescription]
"Route choice, two nests"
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
5 R5 only5 ASC5 * one + B_T * t5 + B_C * c5
[Expressions]
one = 1
only5 = choice == 5
[Model]
$NL
[NLNests]
ROADS  1 1 10 0  1 2 3 4
DIRECT 1 1 10 1  5
