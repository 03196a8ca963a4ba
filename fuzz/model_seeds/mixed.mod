[Choice]
CHOICE
[Beta]
ASC1 0 -10 10 0
BT -0.5 -10 10 0
BT_S 0.5 -10 10 0
BC 0 -10 10 0
BC_S 0.2 -10 10 0
[Utilities]
1 A1 one ASC1 * one + BT [ BT_S ] * T1 + BC { BC_S } * C1
2 A2 AV2 BT [ BT_S ] * T2 + BC { BC_S } * C2
[Expressions]
one = 1
[Draws]
500
[PanelData]
ID * 10 + WAVE
BT_BT_S
[ParameterCovariances]
BT_BT_S BT_BT_S 0 -1 1 0
[Model]
$MNL
