// SPDX-License-Identifier: MIT
// Starting Windows programs under Wine from the native tests and benchmarks.
#pragma once

#include "tests/support/Environment.h"
#include "toolkit/Types.h"

#include <string>
#include <vector>

namespace knobtest {

// The environment of a program under Wine: the prefix that KNOB_WINEPREFIX
// names, Wine's own messages off (unless WINEDEBUG asks for them), and no
// installers of .NET or Gecko.
std::vector<std::string> WineEnvironment();

// The button-face colour in what `wine reg query "HKEY_CURRENT_USER\Control
// Panel\Colors" /v ButtonFace` printed ("ButtonFace REG_SZ R G B"). Throws
// std::runtime_error when it is not there.
tk::TColor ButtonFaceFrom(const std::string& RegOutput);

} // namespace knobtest
