// The main window on Windows: the layout of Layout.h in native controls,
// the window's commands (FormCommands) run from their notifications, and
// FormControls over the controls. One window, its WndProc handing each
// message to a member.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands/FormCommands.h"
#include "commands/FormControls.h"
#include "windows/Handles.h"
#include "windows/Layout.h"
#include "windows/Look.h"
#include "windows/textbox/TMemo.h"

namespace corvuna::windows {

class TForm1 final : public FormControls {
 public:
  // Creates the window hidden, its controls laid out at its monitor's dpi,
  // and runs FormCreate. Throws what FormCreate throws, or Exception when
  // the window cannot be made.
  explicit TForm1(HINSTANCE instance);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return hwnd_; }
  void Show(int how) const;
  // Keys the dialog manager would take otherwise: Enter presses a focused
  // button and selects a focused radio button, Tab goes round in the
  // layout's order. True when msg was handled.
  bool PreTranslate(const MSG& msg);

  // FormControls.
  std::vector<TextRun> InputRuns() override;
  void PrependToInput(std::u16string_view text) override;
  void ClearInput() override;
  void AddInputLine(std::u16string_view line) override;
  void ReplaceOutputText(CompactText text) override;
  void SelectInput(std::size_t from, std::size_t to) override;
  bool IsStringSelected() const override;
  bool IsUrlSelected() const override;
  void ShowMessage(std::u16string_view text) override;
  void SetCaption(std::u16string_view text) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void OnCreate();
  void OnCommand(ControlId id, WORD notification);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void OnSize(int width);
  LRESULT OnCtlColor(HDC dc, HWND control);
  void OnPaint();
  void OnDrawItem(const DRAWITEMSTRUCT& item) const;

  // Lays the controls out, and makes their fonts and the logo, for dpi.
  void LayOut(UINT dpi);
  // A text box's place within its edge, at this dpi.
  RECT MemoBox(ControlId memo) const;
  TMemo& Memo(ControlId memo) const;
  int Scaled(int pixels) const { return ScaledTo(dpi_, pixels); }
  HWND Control(ControlId id) const;
  // Runs a command; a failure it lets through is shown, and the window goes on.
  template <typename Command>
  void Guard(Command command);
  void ShowFailure(const std::exception& failure);
  // Selects a radio button, the other deselected, and runs their handlers.
  void Select(ControlId radio_button);
  // Checks the radio button of the type selected, and only it.
  void ShowSelectedType() const;
  void DrawLogo(HDC dc, const RECT& box) const;

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;
  std::array<HWND, kControls.size()> controls_{};
  FontHandle default_font_;
  FontHandle title_font_;
  FontHandle credit_font_;
  BitmapHandle logo_;
  WindowIcons icons_;
  BrushHandle panel_brush_;
  bool url_selected_ = true;
  bool tabbing_ = false;  // while Tab moves the focus
  FormCommands commands_{*this};
};

}  // namespace corvuna::windows
