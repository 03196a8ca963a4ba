// mode_mnl with every utility written in [GeneralizedUtilities]: the same model.
[ModelDescription]
"Mode choice: car, bus, rail"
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
B_MALE_CAR  0     -10   10    0
[Utilities]
1  Car   av1  $NONE
2  Bus   av2  $NONE
3  Rail  av3  $NONE
[GeneralizedUtilities]
1 ASC_CAR * one + B_TIME * tt1_h + B_COST * c1 + B_MALE_CAR * male
2 ASC_BUS * one + B_TIME * tt2_h + B_COST * c2 + B_INC_BUS * inc
3 ASC_RAIL * one + B_TIME * tt3_h + B_COST * c3
[Expressions]
one = 1
tt1_h = tt1 / 60
tt2_h = tt2 / 60
tt3_h = tt3 / 60
[Exclude]
purpose == 3
[Model]
$MNL
