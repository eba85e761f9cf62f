// Sine and cosine of a double, each correctly rounded to double: the double
// nearest the exact value (no exact value is ever halfway between two
// doubles). The same bits on every platform and compiler, since the
// evaluation is integer arithmetic throughout (toolkit/Trig.cpp).
//
// Every finite double is a valid argument, from subnormals to the largest;
// sin(-0) is -0. Infinities and NaN give NaN. A call takes about 100 ns;
// where a result lies too close to a midpoint between two doubles for the
// first evaluation to tell, a second one at twice the precision takes about
// a microsecond.
#pragma once

namespace tk {

double Sin(double x);
double Cos(double x);

} // namespace tk
