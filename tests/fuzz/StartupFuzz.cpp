// SPDX-License-Identifier: MIT
// The whole start-up on the headless platform with a fuzzed window layout
// and a fuzzed knob picture: the program's main block to the first frame,
// the window closed, the forms destroyed. It either runs or stops with an
// exception that says why, never with a fault (the sanitizers watch, and
// LeakSanitizer checks that nothing is left).
//
// The input is the layout's length as two bytes (little-endian), the layout,
// then the picture's bytes. Pictures larger than 512 pixels a side are the
// picture target's: turned, they take long to render.
#include "app/Program.h"
#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {
std::int32_t Word(const std::uint8_t* P) {
  return static_cast<std::int32_t>(std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8 | std::uint32_t{P[2]} << 16 |
                                   std::uint32_t{P[3]} << 24);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::size_t layoutSize = std::size_t{Data[0]} | std::size_t{Data[1]} << 8;
  if (layoutSize > Size - 2) return 0;
  const std::uint8_t* layout = Data + 2;
  const std::uint8_t* picture = layout + layoutSize;
  const std::size_t pictureSize = Size - 2 - layoutSize;
  if (pictureSize >= 12 && (std::abs(static_cast<std::int64_t>(Word(picture + 4))) > 512 ||
                            std::abs(static_cast<std::int64_t>(Word(picture + 8))) > 512))
    return 0;

  // A fresh process's state.
  KnobAngle = BaseAngle = StartAngle = PointerAngle = 0.0;
  Dragging = false;
  {
    tk::platform::HeadlessPlatform platform;
    tk::platform::Install(&platform);
    platform.OverrideResource("TFORM1", tk::ResourceType::RcData, std::vector<unsigned char>(layout, picture));
    platform.OverrideResource("KNOPF", tk::ResourceType::Bitmap,
                              std::vector<unsigned char>(picture, picture + pictureSize));
    // As the run-time library's entry does, without the message.
    try {
      KnobMain();
    } catch (const std::exception&) {
    }
    try {
      tk::Application->Shutdown();
    } catch (const std::exception&) {
    }
    tk::platform::Install(nullptr);
  }
  // The program's images go with its form.
  delete SourceImage;
  SourceImage = nullptr;
  delete TargetImage;
  TargetImage = nullptr;
  return 0;
}
