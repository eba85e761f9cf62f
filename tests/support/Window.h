// SPDX-License-Identifier: MIT
// What the tests know of the program's window, once: the client area of
// "Form1" as its stored layout sizes it, where PaintBox1 lies in it, and the
// screen the tests show it on; and how closely an angle given to six
// decimal places matches.
#pragma once

namespace knobtest {

inline constexpr int ClientWidth = 361;
inline constexpr int ClientHeight = 234;

// The drawing area's top-left corner in the window's client area.
inline constexpr int PaintBoxLeft = 32;
inline constexpr int PaintBoxTop = 38;

// The screen of the headless platform and of the tests' X servers.
inline constexpr int ScreenWidth = 1024;
inline constexpr int ScreenHeight = 768;

// Half a unit in the sixth decimal place: the tolerance for angles in
// radians given to six places.
inline constexpr double SixPlaces = 5e-7;

} // namespace knobtest
