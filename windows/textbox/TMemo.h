// The text box on Windows: a child window of the class "TMemo" that holds
// exactly the text it is given, at any size, over the text model (text/)
// and the view's logic (textview/, on Win32Platform). Its WndProc hands
// painting, keys, characters, input methods, the mouse and the wheel, the
// scroll bars, focus, the clipboard (rendered only when another program
// asks for it), dropped files, the context menu and the edit control's own
// messages (WM_GETTEXT, EM_GETSEL, EM_SETSEL, EM_REPLACESEL, ...) to
// members, so that tools that speak to edit controls speak to it too.
// ES_READONLY in its style makes it read-only: selectable and copyable.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextDocument.h"
#include "textview/Boundaries.h"
#include "textview/CaretMoves.h"
#include "textview/LineLayouts.h"
#include "textview/MouseSelection.h"
#include "textview/Viewport.h"
#include "windows/textbox/Win32Platform.h"

namespace corvuna::windows {

class TMemo final : public textview::ScrollArea {
 public:
  using Position = text::Position;

  // Registers the window class; each window of it makes its own TMemo.
  static void Register(HINSTANCE instance);
  // The box a window of the class is.
  static TMemo* Of(HWND window);

  std::vector<TextRun> Runs() const { return document_.Runs(); }
  Position Length() const { return document_.Length(); }
  void SetText(std::u16string text);
  void SetLatin1Text(std::string units);
  // Text of either width, or in parts of both, as the codec writes it.
  void SetCompactText(CompactText text);
  void InsertAt(Position position, std::u16string_view text);
  // For an empty box: it then holds exactly line, with the caret after it.
  void AddLine(std::u16string_view line);
  void Select(Position anchor, Position caret);
  void EnsureVisible(Position position);
  // What the box could not do that a person asked for (a dropped file that
  // is not UTF-8), and why.
  void OnRefused(std::function<void(std::u16string)> refused) { refused_ = std::move(refused); }
  const text::TextDocument& Document() const { return document_; }

  // textview::ScrollArea.
  int ViewWidth() const override;
  int ViewHeight() const override;
  int VerticalValue() const override;
  void SetVerticalValue(int value) override;
  void SetVerticalRange(int maximum, int page, int step) override;
  int HorizontalValue() const override;
  int HorizontalMaximum() const override;
  void SetHorizontal(int maximum, int page, int step, int value) override;

 private:
  explicit TMemo(HWND window);
  ~TMemo() override;
  TMemo(const TMemo&) = delete;
  TMemo& operator=(const TMemo&) = delete;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void OnPaint();
  void OnSize();
  void OnSetFont(HFONT font);
  void OnFocus(bool gained);
  bool OnKeyDown(WPARAM key);
  void OnChar(char16_t unit);
  void OnImeComposition(LPARAM what);
  void OnButtonDown(POINT point, bool shift, bool twice);
  void OnMouseMove(POINT point, bool button_held);
  void OnButtonUp();
  void OnWheel(int delta, bool sideways);
  void OnScroll(int bar, WORD request);
  void OnContextMenu(POINT screen_point);
  void OnDropFiles(HDROP drop);
  LRESULT OnEditMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);

  void Changed(const text::TextChange& change);
  void FontChanged();
  void Execute(textview::KeyCommand key);
  void Edit(textview::TextCommand command);
  void MoveCaret(Position position, bool extend);
  void Type(std::u16string_view text);
  void SelectByMouse(textview::Point point);
  void SelectionChanged();
  void Undo();
  void Redo();
  void Copy();
  void Cut();
  void Paste();
  void DeleteSelection();
  // The clipboard's text, rendered now from the copy held.
  void RenderClipboard() const;
  void PlaceCaret() const;
  void Repaint() const;
  textview::Click ClickNow() const;

  HWND hwnd_;
  bool read_only_;
  text::TextDocument document_;
  Win32Platform platform_;
  textview::Boundaries boundaries_{document_, platform_};
  textview::LineLayouts layouts_{document_, boundaries_, platform_};
  textview::CaretMoves moves_{document_, boundaries_, layouts_};
  textview::Viewport viewport_{*this, document_, boundaries_, layouts_};
  textview::MouseSelection mouse_{document_, boundaries_};
  bool focused_ = false;
  char16_t pending_high_ = 0;           // the first half of a pair typed
  std::vector<text::Piece> held_copy_;  // what the clipboard holds, rendered when read
  std::function<void(std::u16string)> refused_;
};

}  // namespace corvuna::windows
