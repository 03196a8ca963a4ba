[ModelDescription]
"Time and comfort normal and correlated"
[Choice]
CHOICE
[Beta]
ASC1 0 -10 10 0
ASC2 0 -10 10 0
BT -0.5 -10 10 0
BT_S 0.5 -10 10 0
BC 0 -10 10 0
BW 0 -10 10 0
BW_S 0.2 -10 10 0
[Utilities]
1 A1 one ASC1 * one + BT [ BT_S ] * T1 + BC * C1 + BW [ BW_S ] * W1
2 A2 one ASC2 * one + BT [ BT_S ] * T2 + BC * C2 + BW [ BW_S ] * W2
3 A3 AV3 BT [ BT_S ] * T3 + BC * C3 + BW [ BW_S ] * W3
[ParameterCovariances]
BT_BT_S BW_BW_S 0 -10 10 0
[Expressions]
one = 1
[Draws]
2000
[Model]
$MNL
