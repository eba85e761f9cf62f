// SPDX-License-Identifier: MIT
// The layout reader on any text: it either builds the form or raises
// EReadError, and with no fault of its own (the sanitizers watch).
#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static tk::platform::HeadlessPlatform platform;
  tk::platform::Install(&platform);
  TForm1 form(nullptr);
  try {
    tk::ReadLayout(form, tk::Published<TForm1>(), {reinterpret_cast<const char*>(Data), Size}, "TFORM1");
    // What the form's code relies on once the reading succeeded.
    if (!form.PaintBox1) __builtin_trap();
  } catch (const tk::EReadError&) {
  }
  tk::platform::Install(nullptr);
  return 0;
}
