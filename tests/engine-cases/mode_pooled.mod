// Mode choice pooling two trip purposes, the utilities of the second scaled by an estimated Scale2.
[Choice]
choice
[Beta]
// name     start lower upper status
ASC_CAR     0     -10   10    1
ASC_BUS     0     -10   10    0
ASC_RAIL    0     -10   10    0
B_TIME      0     -10   10    0
B_COST      0     -10   10    0
B_INC_BUS   0     -10   10    0
[Utilities]
1  Car   av1  ASC_CAR * one + B_TIME * tt1_h + B_COST * c1
2  Bus   av2  ASC_BUS * one + B_TIME * tt2_h + B_COST * c2 + B_INC_BUS * inc
3  Rail  av3  ASC_RAIL * one + B_TIME * tt3_h + B_COST * c3
[Expressions]
one = 1
tt1_h = tt1 / 60
tt2_h = tt2 / 60
tt3_h = tt3 / 60
[Group]
purpose
[Scale]
// group start lower upper status
1 1 1    1  1
2 1 0.05 10 0
[Exclude]
purpose == 3
[Model]
$MNL
