// SPDX-License-Identifier: MIT
// knob.exe carries its resources in its resource section, where the win32
// platform finds them; it embeds no second copy.
#include "toolkit/Resources.h"

std::span<const tk::TResourceEntry> tk::EmbeddedResources() { return {}; }
