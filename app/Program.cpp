// SPDX-License-Identifier: MIT
#include "app/Program.h"

#include "app/Unit1.h"

// Sets Form1 through CreateForm before Run, whose message loop drives its handlers.
void KnobMain() {
  tk::Application->Initialize();
  tk::Application->SetMainFormOnTaskBar(true);
  tk::Application->CreateForm(Form1);
  tk::Application->Run();
}
