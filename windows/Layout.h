// The window's layout as data: each control's class, text, place and size
// in pixels at 96 dpi (scaled to the monitor's), and style. The controls are
// created in this order, which is the Tab order of those that take the
// focus; the header panel and the group box come last, below the controls
// drawn over them.
#pragma once

#include <windows.h>

#include <array>

namespace corvuna::windows {

inline constexpr int kClientWidth = 440;
inline constexpr int kClientHeight = 197;

enum class ControlId : int {
  kMemo1 = 101,
  kMemo2,
  kBtnEncode,
  kBtnDecode,
  kButton2,
  kButton3,
  kRadioButton1,
  kRadioButton2,
  kLabel1,
  kLabel2,
  kImage1,
  kPanel1,
  kGroupBox1,
};

enum class FontKind { kDefault, kTitle, kCredit };

struct ControlLayout {
  ControlId id;
  const wchar_t* window_class;
  const wchar_t* text;
  int x, y, width, height;
  DWORD style;
  DWORD extended_style;
  FontKind font;
};

// A text box (windows/textbox/TMemo.h): its sunken edge drawn by the
// window, its scroll bars shown only when the text does not fit.
inline constexpr DWORD kMemoStyle = WS_TABSTOP | WS_GROUP;
inline constexpr DWORD kButtonStyle = WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON;
inline constexpr DWORD kLabelStyle = SS_CENTERIMAGE | SS_NOPREFIX;

// The header panel's children and the group box's radio buttons stand in
// the window at their parents' places (0, 0 and 352, 128) plus their own.
inline constexpr std::array<ControlLayout, 13> kControls = {{
    {ControlId::kMemo1, L"TMemo", L"", 8, 72, 337, 57, kMemoStyle, 0, FontKind::kDefault},
    {ControlId::kMemo2, L"TMemo", L"", 8, 136, 337, 57, kMemoStyle | ES_READONLY, 0,
     FontKind::kDefault},
    {ControlId::kBtnEncode, L"BUTTON", L"Encode", 352, 72, 80, 22, kButtonStyle, 0,
     FontKind::kDefault},
    {ControlId::kBtnDecode, L"BUTTON", L"Decode", 352, 104, 80, 22, kButtonStyle, 0,
     FontKind::kDefault},
    {ControlId::kButton2, L"BUTTON", L"Home", 384, 8, 49, 25, kButtonStyle, 0, FontKind::kDefault},
    {ControlId::kButton3, L"BUTTON", L"Email", 384, 40, 49, 17, kButtonStyle, 0,
     FontKind::kDefault},
    // The dialog manager's arrows select them, as Windows' own radio
    // buttons are selected; the window also takes both as Tab stops.
    {ControlId::kRadioButton1, L"BUTTON", L"String", 352 + 15, 128 + 20, 56, 19,
     WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, FontKind::kDefault},
    {ControlId::kRadioButton2, L"BUTTON", L"URL", 352 + 15, 128 + 41, 56, 19,
     WS_TABSTOP | BS_AUTORADIOBUTTON, 0, FontKind::kDefault},
    // WS_GROUP ends the radio buttons' group.
    {ControlId::kLabel1, L"STATIC", L"Corvuna", 64, 8, 305, 23, WS_GROUP | SS_LEFT | kLabelStyle, 0,
     FontKind::kTitle},
    {ControlId::kLabel2, L"STATIC", L"by Tavrin", 224, 40, 120, 15, SS_RIGHT | kLabelStyle, 0,
     FontKind::kCredit},
    {ControlId::kImage1, L"STATIC", L"", 0, 0, 57, 65, SS_OWNERDRAW, 0, FontKind::kDefault},
    {ControlId::kPanel1, L"STATIC", L"", 0, 0, 440, 65, SS_OWNERDRAW, 0, FontKind::kDefault},
    {ControlId::kGroupBox1, L"BUTTON", L"Type", 352, 128, 81, 65, WS_GROUP | BS_GROUPBOX, 0,
     FontKind::kDefault},
}};

// The logo's picture, 48 pixels square at 96 dpi, drawn centred in Image1
// with its offsets rounded half to even (4 and 8 pixels).
inline constexpr int kLogoSize = 48;

}  // namespace corvuna::windows
