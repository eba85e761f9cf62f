// Sine and cosine of a double, each correctly rounded to double, the same
// bits on every platform and compiler.
#pragma once

namespace tk {

double Sin(double x);
double Cos(double x);

} // namespace tk
