[ModelDescription]
"One normal coefficient, the second group's utilities scaled"
[Choice]
CHOICE
[Beta]
ASC1 0 -10 10 0
ASC2 0 -10 10 0
BT -0.5 -10 10 0
BT_S 0.5 -10 10 0
BC 0 -10 10 0
BW 0 -10 10 0
[Utilities]
1 A1 one ASC1 * one + BT [ BT_S ] * T1 + BC * C1 + BW * W1
2 A2 one ASC2 * one + BT [ BT_S ] * T2 + BC * C2 + BW * W2
3 A3 AV3 BT [ BT_S ] * T3 + BC * C3 + BW * W3
[Expressions]
one = 1
[Draws]
2000
[Group]
1 + ( ID % 2 )
[Scale]
1 1 1 1 1
2 1 0.1 10 0
[Model]
$MNL
