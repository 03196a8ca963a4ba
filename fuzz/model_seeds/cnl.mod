[Choice] choice
[Beta] ASC 0 -10 10 0  B 0 -10 10 0  S 1 0 5 0
[Utilities]
1 A av ASC * one
2 B av B [ S ] * x
[Expressions]
$LOOP {i 1 3 1} y = x * 2
[Model] $CNL
[CNLNests]
M1 1 1 10 0
M2 1 1 10 1
[CNLAlpha]
A M1 1 0 1 1
B M1 0.5 0 1 0
B M2 0.5 0 1 0
[Scale]
1 1 1 1 1
[PanelData]
id B
[SampleEnum]
0
