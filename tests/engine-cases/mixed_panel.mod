[ModelDescription]
"Panel: BT per individual, BC per observation"
[Choice]
CHOICE
[Beta]
ASC1 0 -10 10 0
ASC2 0 -10 10 0
BT -0.5 -10 10 0
BT_S 0.5 -10 10 0
BC 0 -10 10 0
BC_S 0.2 -10 10 0
BW 0 -10 10 0
[Utilities]
1 A1 one ASC1 * one + BT [ BT_S ] * T1 + BC [ BC_S ] * C1 + BW * W1
2 A2 one ASC2 * one + BT [ BT_S ] * T2 + BC [ BC_S ] * C2 + BW * W2
3 A3 AV3 BT [ BT_S ] * T3 + BC [ BC_S ] * C3 + BW * W3
[PanelData]
ID
BT_BT_S
[Expressions]
one = 1
[Draws]
2000
[Model]
$MNL
