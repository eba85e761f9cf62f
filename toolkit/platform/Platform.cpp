// SPDX-License-Identifier: MIT
#include "toolkit/platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tk::platform {

namespace {
// Keeps the process-wide choice of window system and the services that do not depend on it. An
// installed platform is only borrowed and takes precedence; without one, Current makes the native
// platform on demand and keeps it until EndNative. The remaining functions supply the desktop
// colours, the default resource lookup and the last message of a process that must stop.
Platform* InstalledPlatform = nullptr;
// Owned, but not by a static object: see EndNative.
Platform* NativePlatform = nullptr;
std::string ProgramName;

// The standard colours of a light desktop theme.
struct StandardColor {
  int Index;
  TColor Rgb;
};
// Searched by Index, not by position: there is no entry 25, so index 26 sits at position 25 and a
// plain subscript would give wrong colours from there on.
constexpr StandardColor StandardColors[] = {
    {0, ColorFromRGB(200, 200, 200)},  // COLOR_SCROLLBAR
    {1, ColorFromRGB(0, 0, 0)},        // COLOR_BACKGROUND (desktop)
    {2, ColorFromRGB(153, 180, 209)},  // COLOR_ACTIVECAPTION
    {3, ColorFromRGB(191, 205, 219)},  // COLOR_INACTIVECAPTION
    {4, ColorFromRGB(240, 240, 240)},  // COLOR_MENU
    {5, ColorFromRGB(255, 255, 255)},  // COLOR_WINDOW
    {6, ColorFromRGB(100, 100, 100)},  // COLOR_WINDOWFRAME
    {7, ColorFromRGB(0, 0, 0)},        // COLOR_MENUTEXT
    {8, ColorFromRGB(0, 0, 0)},        // COLOR_WINDOWTEXT
    {9, ColorFromRGB(0, 0, 0)},        // COLOR_CAPTIONTEXT
    {10, ColorFromRGB(180, 180, 180)}, // COLOR_ACTIVEBORDER
    {11, ColorFromRGB(244, 247, 252)}, // COLOR_INACTIVEBORDER
    {12, ColorFromRGB(171, 171, 171)}, // COLOR_APPWORKSPACE
    {13, ColorFromRGB(0, 120, 215)},   // COLOR_HIGHLIGHT
    {14, ColorFromRGB(255, 255, 255)}, // COLOR_HIGHLIGHTTEXT
    {15, ColorFromRGB(240, 240, 240)}, // COLOR_BTNFACE
    {16, ColorFromRGB(160, 160, 160)}, // COLOR_BTNSHADOW
    {17, ColorFromRGB(109, 109, 109)}, // COLOR_GRAYTEXT
    {18, ColorFromRGB(0, 0, 0)},       // COLOR_BTNTEXT
    {19, ColorFromRGB(0, 0, 0)},       // COLOR_INACTIVECAPTIONTEXT
    {20, ColorFromRGB(255, 255, 255)}, // COLOR_BTNHIGHLIGHT
    {21, ColorFromRGB(105, 105, 105)}, // COLOR_3DDKSHADOW
    {22, ColorFromRGB(227, 227, 227)}, // COLOR_3DLIGHT
    {23, ColorFromRGB(0, 0, 0)},       // COLOR_INFOTEXT
    {24, ColorFromRGB(255, 255, 225)}, // COLOR_INFOBK
    {26, ColorFromRGB(0, 102, 204)},   // COLOR_HOTLIGHT
    {27, ColorFromRGB(185, 209, 234)}, // COLOR_GRADIENTACTIVECAPTION
    {28, ColorFromRGB(215, 228, 242)}, // COLOR_GRADIENTINACTIVECAPTION
    {29, ColorFromRGB(0, 120, 215)},   // COLOR_MENUHILIGHT
    {30, ColorFromRGB(240, 240, 240)}, // COLOR_MENUBAR
};

} // namespace

TColor DesktopSysColor(int Index) {
  // Index 13 gives 0x00D77800 for RGB(0, 120, 215), since red is the lowest byte.
  for (const StandardColor& c : StandardColors)
    if (c.Index == Index) return c.Rgb;
  return 0;
}

std::optional<TBytes> Platform::Resource(std::string_view Name, ResourceType Type) {
  return FindEmbeddedResource(Name, Type);
}

Platform& Current() {
  if (InstalledPlatform) return *InstalledPlatform;
  // The raw pointer takes over ownership here, and EndNative is where it is deleted.
  if (!NativePlatform) NativePlatform = CreateNative().release();
  return *NativePlatform;
}

// A native platform made earlier stays alive meanwhile, so Install(nullptr) returns to that same
// object.
void Install(Platform* Installed) { InstalledPlatform = Installed; }

// The pointer is null before the destructor runs. A second call therefore deletes null, which does
// nothing, and a later Current would make a new platform.
void EndNative() { delete std::exchange(NativePlatform, nullptr); }

void SetProgramName(std::string_view Name) { ProgramName = Name; }

void EndAtOnce(std::string_view Message) {
  const std::string line = (ProgramName.empty() ? "" : ProgramName + ": ") + std::string(Message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // _Exit need not flush the streams, so it is done by hand.
  std::fflush(stderr);
  std::_Exit(1);
}

} // namespace tk::platform
