// Generalized utilities: a lognormal time coefficient, a Box-Cox cost, a product of parameters,
// a definition that involves parameters and one that does not; two data sources, one scaled.
[Choice]
choice
[Beta]
ASC_CAR  0   -10  10 0
ASC_BUS  0   -10  10 1
B_TIME   0   -10  10 0
B_COST   0   -10  10 0
LAMBDA   0.5 0.05 3  0
VOT      1   -10  10 0
[Utilities]
1 Car  av1 ASC_CAR * one
2 Bus  av2 ASC_BUS * one + B_COST * c2
3 Walk av3 $NONE
[GeneralizedUtilities]
1 - exp( B_TIME ) * tt1 + B_COST * ( c1 ^ LAMBDA - 1 ) / LAMBDA
2 B_COST * VOT * tt2 + max( 0 , B_TIME ) * sqrt( abs( tt2 - 5 ) )
3 ZETA * log( dist + 1 ) - int( dist / 2 ) * ( dist % 3 ) * B_TIME
[Expressions]
one = 1
ZETA = exp( B_TIME ) * ( rain == 0 )
tt1 = time1 / 60
[Group]
source + 1
[Scale]
1 1 1    1  1
2 1 0.05 10 0
[Model]
$MNL
