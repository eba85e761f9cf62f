#include "toolkit/Trig.h"

#include <cmath>

namespace tk {

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }

} // namespace tk
