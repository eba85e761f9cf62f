// SPDX-License-Identifier: MIT
// The few Win32 entry points that the program calls itself. On Windows they
// are the system's own; elsewhere the toolkit provides them, with the
// behaviour the program relies on and nothing more.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The 16-bit pointer qualifiers are empty macros named near and far, which
// take two ordinary words from every file that sees this header. FAR and
// NEAR stay, empty as before.
#undef near
#undef far
#undef NEAR
#undef FAR
#define NEAR
#define FAR
#else

struct HWND__;
struct HBITMAP__;
struct HINSTANCE__;
using HWND = HWND__*;
using HBITMAP = HBITMAP__*;
using HINSTANCE = HINSTANCE__*;
using BOOL = int;
using UINT = unsigned int;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline const HWND HWND_TOP = nullptr;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;

// Loads a bitmap resource of the program's own module by name (without
// regard to case). Returns a system bitmap in the display's pixel format,
// which on a true-colour display keeps every pixel's exact colour, or null
// when the resource is missing or cannot be read. Whoever gets the bitmap
// releases it with DeleteObject (a TBitmap does so once it has taken it over).
HBITMAP LoadBitmapW(HINSTANCE Instance, const wchar_t* Name);
BOOL DeleteObject(HBITMAP Object);

// Supports exactly HWND_TOP with SWP_NOSIZE | SWP_NOMOVE and, optionally,
// SWP_SHOWWINDOW: the window goes to the top of the Z order and is activated,
// and becomes visible where it is. Anything else fails (returns FALSE).
BOOL SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags);

#endif

// The program's own module.
extern HINSTANCE HInstance;
