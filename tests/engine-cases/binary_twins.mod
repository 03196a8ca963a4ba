// The same column twice under two names.
[Choice]
choice
[Beta]
ASC_2   0  -10 10 0
B_TIME  0  -10 10 0
B_COST  0  -10 10 0
B_TIME_TOO 0 -10 10 0
[Utilities]
1  First   one  $NONE
2  Second  one  ASC_2 * one + B_TIME * time_diff + B_COST * cost_diff + B_TIME_TOO * time_copy
[Expressions]
one = 1
time_copy = time_diff
[Model]
$MNL
