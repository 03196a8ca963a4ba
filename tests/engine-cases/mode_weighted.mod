// Weighted multinomial logit with derived variables, a fixed coefficient and a bound that binds.
[ModelDescription]
"Weighted mode choice"
[Choice]
choice
[Beta]
ASC_CAR     0     -10   10    1
ASC_BUS     0     -10   10    0
ASC_RAIL    0     -10   10    0
B_TIME      0     -10   10    0
B_LOGCOST   0     -10   10    0
B_INC_BUS   0.2   -10   10    1
B_MALE_CAR  0     -10   0.2   0
B_RICH      0     -10   10    0
[Utilities]
1  Car   av1  ASC_CAR * one + B_TIME * tt1_h + B_LOGCOST * lc1 + B_MALE_CAR * male
2  Bus   av2  ASC_BUS * one + B_TIME * tt2_h + B_LOGCOST * lc2 + B_INC_BUS * inc
3  Rail  av3  ASC_RAIL * one + B_TIME * tt3_h + B_LOGCOST * lc3 + B_RICH * rich
[Expressions]
one = 1
tt1_h = max( tt1 , 15 ) / 60
tt2_h = max( tt2 , 15 ) / 60
tt3_h = min( tt3 , 100 ) / 60
lc1 = log( c1 )
lc2 = log( c2 )
lc3 = log( c3 )
rich = ( inc >= 4 ) && ( int( inc / 2 ) != 1 )
[Weight]
w
[Exclude]
( purpose == 3 ) || ( id > 590 )
[Model]
$MNL
