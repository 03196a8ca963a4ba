// This file has automatically been generated.
// The mode choice model of mode_mnl.mod, written as Biogeme 1.0 wrote its model files:
// signed alternative ids, every data column defined as itself, sections for the
// simulator, numbers with a sign and an exponent, CRLF line ends, the DOS end-of-file byte.

[DataFile]
// Specify the number of columns that must be read in the data file
$COLUMNS = 15
[Choice]
choice 

[Weight]
$NONE

[Beta]
// Name Value  LowerBound UpperBound  status (0=variable, 1=fixed)
ASC_CAR	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	1
ASC_BUS	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	0
ASC_RAIL	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	0
B_TIME	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	0
B_COST	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	0
B_INC_BUS	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	0
B_MALE_CAR	+0.0000000e+00	-1.0000000e+01	+1.0000000e+01	0

[Mu]
+1.0000000e+00	+0.0000000e+00	+1.0000000e+00	1

[SampleEnum]
// Number of simulated choices to include in the sample enumeration file
100

[IIATest]
// Choice subsets for the simulator
TRANSIT +2 +3

[Utilities]
// Id Name  Avail  linear-in-parameter expression (beta1*x1 + beta2*x2 + ... )
+1	Car	av1	ASC_CAR * one + B_TIME * tt1_h + B_COST * c1 + B_MALE_CAR * male
+2	Bus	av2	ASC_BUS * one + B_TIME * tt2_h + B_COST * c2 + B_INC_BUS * inc
+3	Rail	av3	ASC_RAIL * one + B_TIME * tt3_h + B_COST * c3

[GeneralizedUtilities]
$NONE

[Expressions] 
// Define here arithmetic expressions for name that are not directly 
// available from the data
one  = 1
tt1_h  =  tt1   /  60
tt2_h  =  tt2   /  60
tt3_h  =  tt3   /  60
id  =  id 
choice  =  choice 
tt1  =  tt1 
tt2  =  tt2 
tt3  =  tt3 
c1  =  c1 
c2  =  c2 
c3  =  c3 
av1  =  av1 
av2  =  av2 
av3  =  av3 
inc  =  inc 
male  =  male 
w  =  w 
purpose  =  purpose 

[Exclude]
purpose   ==  3

[Model]
$MNL

[NLNests]
$NONE

[Ratios]
B_TIME	B_COST	Value_of_time

[LinearConstraints]
$NONE

[NetworkGEVLinks]
$NONE

