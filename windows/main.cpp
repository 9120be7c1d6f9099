// Corvuna on Windows: the main window and its message loop, in which the
// dialog manager gives Tab, Enter and the radio buttons' arrows their ways.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <ole2.h>

#include <exception>
#include <string>

#include "codec/Utf8.h"
#include "failure/Exception.h"
#include "windows/TForm1.h"
#include "windows/WideText.h"

namespace {

// The user-interface thread as a single-threaded apartment, for OLE and COM.
class OleApartment {
 public:
  OleApartment() { OleInitialize(nullptr); }
  ~OleApartment() { OleUninitialize(); }
  OleApartment(const OleApartment&) = delete;
  OleApartment& operator=(const OleApartment&) = delete;
};

// A failure that kept the window from being made: the box titled
// "Application Error", naming the failure's class and message.
void ShowStartupFailure(const std::exception& failure) {
  const std::u16string text =
      corvuna::Utf8ToUtf16(corvuna::ClassName(failure) + ": " + corvuna::ExceptionMessage(failure));
  MessageBoxW(nullptr, corvuna::windows::Wide(text), L"Application Error",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // Drawn sharp at each monitor's scale: the window lays itself out anew
  // when it moves to another.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const OleApartment apartment;
  try {
    corvuna::windows::TForm1 form(instance);
    form.Show(show);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (form.PreTranslate(msg) || IsDialogMessageW(form.Handle(), &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
  } catch (const std::exception& failure) {
    ShowStartupFailure(failure);
    return 1;
  }
}
