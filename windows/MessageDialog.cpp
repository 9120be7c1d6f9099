/*
 * Builds and runs a modal message box without a dialog resource. ShowMessageDialog keeps a Dialog
 * on its stack and passes its address to DialogProc, which creates the label and the button with
 * no size and lets LayOut measure the text and place everything. The address is also stored in the
 * window, so that a change of dpi can run LayOut again. The modal call returns only once the
 * dialog has ended, so the Dialog outlives the window that points to it.
 */
#include "windows/MessageDialog.h"

#include <algorithm>
#include <array>
#include <string>

#include "windows/Look.h"
#include "windows/WideText.h"

namespace corvuna::windows {
namespace {

constexpr int kTextId = 1000;
// At 96 dpi: the space around the text and the button, the button's size.
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
// Used both to create the dialog and to work out its frame in LayOut. If the two differed, the
// client area would not come out at the size computed for it.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// DT_NOPREFIX measures an ampersand as a character, to match the label's SS_NOPREFIX.
constexpr UINT kLineFormat = DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX;
constexpr UINT kTextFormat = kLineFormat | DT_WORDBREAK;

// What the dialog procedure needs while the dialog is open.
struct Dialog {
  HINSTANCE instance;
  std::wstring text;
  FontHandle font;
  WindowIcons icons;
};

// The text's extent in font: its longest line, wrapped at width.
SIZE Measure(HWND window, HFONT font, const std::wstring& text, int width) {
  const HDC dc = GetDC(window);
  const HGDIOBJ before = SelectObject(dc, font);
  // The first pass finds the unwrapped width, the second the height once wrapped. With a limit of
  // 960, a line of 300 pixels is measured in a rectangle 300 wide and one of 1500 in a rectangle
  // 960 wide, so short texts get a narrow dialog.
  RECT natural{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &natural, kLineFormat | DT_CALCRECT);
  RECT wrapped{0, 0, std::min<LONG>(natural.right, width), 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped, kTextFormat | DT_CALCRECT);
  SelectObject(dc, before);
  ReleaseDC(window, dc);
  return {wrapped.right, wrapped.bottom};
}

void LayOut(HWND window, Dialog& dialog) {
  const UINT dpi = GetDpiForWindow(window);
  const auto scaled = [dpi](int pixels) { return ScaledTo(dpi, pixels); };
  dialog.font = MakeFont(dpi, 11, FW_NORMAL);
  dialog.icons.Give(dialog.instance, window, dpi);
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO screen{sizeof screen, {}, {}, 0};
  GetMonitorInfoW(monitor, &screen);
  const SIZE text = Measure(window, dialog.font.get(), dialog.text,
                            (screen.rcMonitor.right - screen.rcMonitor.left) / 2);
  // The three margins in the height lie above the text, between text and button, and below the
  // button. At 96 dpi a text of 200 by 26 gives a client area of 224 by 85, with the button at 74,
  // 50.
  const int width = std::max<int>(text.cx, scaled(kButtonWidth)) + 2 * scaled(kMargin);
  const int height = text.cy + scaled(kButtonHeight) + 3 * scaled(kMargin);

  const HWND label = GetDlgItem(window, kTextId);
  const HWND ok = GetDlgItem(window, IDOK);
  SetWindowPos(label, nullptr, scaled(kMargin), scaled(kMargin), text.cx, text.cy, SWP_NOZORDER);
  SetWindowPos(ok, nullptr, (width - scaled(kButtonWidth)) / 2, text.cy + 2 * scaled(kMargin),
               scaled(kButtonWidth), scaled(kButtonHeight), SWP_NOZORDER);
  for (const HWND control : {label, ok}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialog.font.get()), TRUE);
  }
  RECT frame{0, 0, width, height};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
  const int frame_width = frame.right - frame.left;
  const int frame_height = frame.bottom - frame.top;
  // Centred in the work area, which leaves out the taskbar, while the wrapping limit above comes
  // from the full monitor width.
  const RECT& area = screen.rcWork;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - frame_width) / 2,
               area.top + (area.bottom - area.top - frame_height) / 2, frame_width, frame_height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* dialog = reinterpret_cast<Dialog*>(lparam);
      // WM_DPICHANGED does not bring this pointer along, so it is kept in the window for that
      // case.
      SetWindowLongPtrW(window, DWLP_USER, lparam);
      CreateWindowExW(0, L"STATIC", dialog->text.c_str(),
                      WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, window,
                      reinterpret_cast<HMENU>(INT_PTR{kTextId}), dialog->instance, nullptr);
      const HWND ok = CreateWindowExW(
          0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
          window, reinterpret_cast<HMENU>(INT_PTR{IDOK}), dialog->instance, nullptr);
      LayOut(window, *dialog);
      SetFocus(ok);
      return FALSE;  // the focus is set
    }
    case WM_DPICHANGED:
      LayOut(window, *reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER)));
      return TRUE;
    case WM_COMMAND:
      // OK and Enter send IDOK; Escape and the close box IDCANCEL.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(window, LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

// A dialog template with no controls (they are made at the dialog's dpi):
// the header, then no menu, the default class and an empty title.
struct alignas(DWORD) EmptyTemplate {
  // Windows reads the three words directly after the header, and wants the template aligned to a
  // DWORD.
  DLGTEMPLATE header;
  std::array<WORD, 3> menu_class_title;
};

}  // namespace

void ShowMessageDialog(HINSTANCE instance, HWND owner, std::u16string_view text) {
  Dialog dialog{instance, Terminated(text), nullptr, {}};
  // Position and size stay zero here because LayOut sets them before the dialog is shown.
  EmptyTemplate layout{{kStyle, 0, 0, 0, 0, 0, 0}, {0, 0, 0}};
  DialogBoxIndirectParamW(instance, &layout.header, owner, DialogProc,
                          reinterpret_cast<LPARAM>(&dialog));
}

}  // namespace corvuna::windows
