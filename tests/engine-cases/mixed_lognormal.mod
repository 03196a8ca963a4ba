[ModelDescription]
"A lognormal time coefficient, written in the generalized utilities"
[Choice]
CHOICE
[Beta]
ASC1 0 -10 10 0
ASC2 0 -10 10 0
BT 0 -10 10 0
BT_S 0.5 -10 10 0
BC 0 -10 10 0
BW 0 -10 10 0
[Utilities]
1 A1 one ASC1 * one + BC * C1 + BW * W1
2 A2 one ASC2 * one + BC * C2 + BW * W2
3 A3 AV3 BC * C3 + BW * W3
[GeneralizedUtilities]
1 - exp( BT [ BT_S ] ) * T1
2 - exp( BT [ BT_S ] ) * T2
3 - exp( BT [ BT_S ] ) * T3
[Expressions]
one = 1
[Draws]
2000
[Model]
$MNL
