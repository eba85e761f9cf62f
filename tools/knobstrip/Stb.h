// SPDX-License-Identifier: MIT
// The parts of stb_image and stb_image_write that knobstrip uses, as the
// Debian package libstb-dev ships them (header-only: Stb.cpp compiles them,
// for Linux and Windows alike).
#pragma once

#include "stb_image.h"
#include "stb_image_write.h"
