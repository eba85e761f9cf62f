// SPDX-License-Identifier: MIT
// The native platform of executables that have no window system: the
// headless one.
#include "toolkit/platform/headless/HeadlessPlatform.h"

std::unique_ptr<tk::platform::Platform> tk::platform::CreateNative() { return std::make_unique<HeadlessPlatform>(); }
