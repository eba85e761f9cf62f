// SPDX-License-Identifier: MIT
// The program entry. The program takes no arguments.
#include "app/Program.h"

#include "toolkit/Forms.h"

int main() { return tk::RunProgram("knob", KnobMain); }
