// Seniors who chose the first alternative are left out: in the sample the rest always chose the second.
[Choice]
choice
[Beta]
ASC_2   0  -10 10 0
B_TIME  0  -10 10 0
B_COST  0  -10 10 0
B_SENIOR 0 -100 100 0
[Utilities]
1  First   one  $NONE
2  Second  one  ASC_2 * one + B_TIME * time_diff + B_COST * cost_diff + B_SENIOR * senior
[Expressions]
one = 1
senior = age > 70
[Exclude]
senior * ( choice == 1 )
[Model]
$MNL
