// Mode choice, three alternatives
[ModelDescription]
"Multinomial logit, generic time and cost"
[Choice]
choice
[Beta]
ASC_CAR  0 -10 10 0
ASC_BUS  0 -10 10 1
B_TIME   0 -10 10 0
B_COST   0 -10 10 0
[Utilities]
1 Car  av1 ASC_CAR * one + B_TIME * tt1 + B_COST * c1
2 Bus  av2 ASC_BUS * one + B_TIME * tt2 + B_COST * c2
3 Walk av3 $NONE
[Expressions]
one = 1
av3 = dist < 5 && ! rain
c1 = cost1 / (income + 1) ^ 0.5
[Exclude]
(choice == 0) || w <= 0
[Weight]
w
[Model]
$MNL
