// What every window of the program draws with, made for a dpi: the
// layout's font (Segoe UI, sized in pixels at 96 dpi), and MAINICON for a
// title bar and the taskbar.
#pragma once

#include <windows.h>

#include <utility>

#include "windows/Handles.h"

namespace corvuna::windows {

inline int ScaledTo(UINT dpi, int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

inline FontHandle MakeFont(UINT dpi, int pixels, int weight) {
  return FontHandle(CreateFontW(-ScaledTo(dpi, pixels), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
}

// The window's icons, MAINICON at this dpi's sizes, given to it; the
// window holds them until the next pair replaces them.
struct WindowIcons {
  IconHandle big;
  IconHandle small;

  void Give(HINSTANCE instance, HWND window, UINT dpi) {
    const auto icon = [instance, dpi](int width, int height) {
      return IconHandle(static_cast<HICON>(
          LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetricsForDpi(width, dpi),
                     GetSystemMetricsForDpi(height, dpi), LR_DEFAULTCOLOR)));
    };
    IconHandle new_big = icon(SM_CXICON, SM_CYICON);
    IconHandle new_small = icon(SM_CXSMICON, SM_CYSMICON);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(new_big.get()));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(new_small.get()));
    big = std::move(new_big);
    small = std::move(new_small);
  }
};

}  // namespace corvuna::windows
