// Every person in the sample is an adult: the dummy does not vary.
[Choice]
choice
[Beta]
ASC_2   0  -10 10 0
B_TIME  0  -10 10 0
B_COST  0  -10 10 0
B_ADULT 0 -10 10 0
[Utilities]
1  First   one  $NONE
2  Second  one  ASC_2 * one + B_TIME * time_diff + B_COST * cost_diff + B_ADULT * adult
[Expressions]
one = 1
adult = age >= 18
[Model]
$MNL
