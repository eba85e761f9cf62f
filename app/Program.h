// SPDX-License-Identifier: MIT
#pragma once

// The program's main block: start the application, create the window from
// its stored layout and run until it is closed.
void KnobMain();
