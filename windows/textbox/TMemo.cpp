#include "windows/textbox/TMemo.h"

#include <imm.h>
#include <shellapi.h>

#include <algorithm>

#include "textview/Characters.h"
#include "textview/KeyEdits.h"
#include "windows/Handles.h"
#include "windows/textbox/KeyMap.h"

namespace corvuna::windows {
namespace {

using text::EditKind;
using text::Position;
using textview::TextCommand;

constexpr wchar_t kClassName[] = L"TMemo";
// While the button is held outside the viewport, the selection grows.
constexpr UINT_PTR kHeldTimer = 1;
constexpr UINT kHeldInterval = 50;

bool Held(int key) { return GetKeyState(key) < 0; }

}  // namespace

void TMemo::Register(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);
}

TMemo* TMemo::Of(HWND window) {
  wchar_t name[16];
  if (window == nullptr || GetClassNameW(window, name, 16) == 0 ||
      lstrcmpW(name, kClassName) != 0) {
    return nullptr;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return nullptr;
  return reinterpret_cast<TMemo*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

TMemo::TMemo(HWND window)
    : hwnd_(window), read_only_((GetWindowLongW(window, GWL_STYLE) & ES_READONLY) != 0) {
  document_.OnChange([this](const text::TextChange& change) { Changed(change); });
  document_.KeepHistory(!read_only_);
  if (!read_only_) DragAcceptFiles(hwnd_, TRUE);
  platform_.SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  FontChanged();
}

TMemo::~TMemo() = default;

LRESULT CALLBACK TMemo::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TMemo(hwnd)));
  }
  auto* memo = reinterpret_cast<TMemo*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (memo == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete memo;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return memo->OnMessage(message, wparam, lparam);
}

LRESULT TMemo::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_SETFONT:
      OnSetFont(reinterpret_cast<HFONT>(wparam));
      if (LOWORD(lparam) != 0) Repaint();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(platform_.Font());
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocus(message == WM_SETFOCUS);
      return 0;
    case WM_GETDLGCODE: {
      // Every key but Escape, which the dialog manager leaves alone, and
      // Tab, which the window takes first.
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_ESCAPE) {
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      }
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKeyDown(wparam)) return 0;
      break;
    case WM_CHAR:
      OnChar(static_cast<char16_t>(wparam));
      return 0;
    case WM_IME_STARTCOMPOSITION:
      PlaceCaret();
      return 0;
    case WM_IME_COMPOSITION:
      OnImeComposition(lparam);
      return 0;
    case WM_IME_ENDCOMPOSITION:
      layouts_.SetPreedit({}, 0);
      Repaint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown({static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))},
                   (wparam & MK_SHIFT) != 0, message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))},
                  (wparam & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      OnButtonUp();
      return 0;
    case WM_TIMER:
      if (wparam == kHeldTimer) SelectByMouse(mouse_.HeldPoint());
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wparam), (GET_KEYSTATE_WPARAM(wparam) & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEHWHEEL:
      OnWheel(-GET_WHEEL_DELTA_WPARAM(wparam), true);
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wparam));
      return 0;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wparam));
      return 0;
    case WM_CONTEXTMENU:
      OnContextMenu({static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_RENDERFORMAT:
      if (wparam == CF_UNICODETEXT) RenderClipboard();
      return 0;
    case WM_RENDERALLFORMATS:
      if (OpenClipboard(hwnd_)) {
        if (GetClipboardOwner() == hwnd_) RenderClipboard();
        CloseClipboard();
      }
      return 0;
    case WM_DESTROYCLIPBOARD:
      held_copy_.clear();
      return 0;
    default: {
      bool handled = false;
      const LRESULT result = OnEditMessage(message, wparam, lparam, handled);
      if (handled) return result;
      break;
    }
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// ---- The text ----

void TMemo::SetText(std::u16string text) {
  document_.SetText(std::move(text));
  EnsureVisible(document_.Caret());
}

void TMemo::SetLatin1Text(std::string units) {
  document_.SetLatin1Text(std::move(units));
  EnsureVisible(document_.Caret());
}

void TMemo::SetCompactText(CompactText text) {
  document_.SetCompactText(std::move(text));
  EnsureVisible(document_.Caret());
}

void TMemo::InsertAt(Position position, std::u16string_view text) {
  document_.Insert(position, text);
  EnsureVisible(document_.Caret());
}

void TMemo::AddLine(std::u16string_view line) {
  std::u16string text = document_.ReadAll();
  if (!text.empty()) text += u"\r\n";
  text += line;
  SetText(std::move(text));
  MoveCaret(Length(), false);
}

void TMemo::Changed(const text::TextChange& change) {
  layouts_.TextChanged(change);
  moves_.ForgetColumn();
  viewport_.UpdateScrollBars();
  Repaint();
  PlaceCaret();
  // As an edit control tells its parent.
  SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), EN_CHANGE),
               reinterpret_cast<LPARAM>(hwnd_));
}

void TMemo::OnSetFont(HFONT font) {
  platform_.SetFont(font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  FontChanged();
}

void TMemo::FontChanged() {
  layouts_.FontChanged();
  viewport_.UpdateScrollBars();
  if (focused_) {
    DestroyCaret();
    OnFocus(true);
  }
  Repaint();
}

void TMemo::EnsureVisible(Position position) {
  if (viewport_.EnsureVisible(position)) Repaint();
  PlaceCaret();
}

void TMemo::Repaint() const { InvalidateRect(hwnd_, nullptr, FALSE); }

void TMemo::PlaceCaret() const {
  if (!focused_) return;
  const textview::Rect caret = viewport_.CaretRect(document_.Caret());
  SetCaretPos(caret.left + 1, caret.top);
  // An input method composes where the caret is.
  if (const HIMC context = ImmGetContext(hwnd_)) {
    COMPOSITIONFORM form{CFS_POINT, {caret.left + 1, caret.top}, {}};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(hwnd_, context);
  }
}

void TMemo::OnPaint() {
  PAINTSTRUCT paint;
  const HDC window_dc = BeginPaint(hwnd_, &paint);
  RECT client{};
  GetClientRect(hwnd_, &client);
  // Drawn on the platform's DC, where the slices were laid out, into a
  // buffer the size of the box, then copied at once.
  const HDC dc = platform_.Dc();
  const BitmapHandle buffer(
      CreateCompatibleBitmap(window_dc, std::max(1L, client.right), std::max(1L, client.bottom)));
  const HGDIOBJ before = SelectObject(dc, buffer.get());
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const std::size_t lines = document_.Lines().Count();
  const double line_height = layouts_.LineHeight();
  const double around = static_cast<double>(viewport_.Offset()) + client.right / 2.0;
  Win32Surface surface(dc, static_cast<int>(line_height));
  // The caret is the system's, which blinks at the system's rate.
  const textview::LineLayouts::Decorations decorations{document_.SelectedSpan(), false,
                                                       document_.Caret()};
  for (std::size_t line = viewport_.FirstLine(); line < lines; ++line) {
    const double top = viewport_.LineTop(line);
    if (top > paint.rcPaint.bottom) break;
    if (top + line_height < paint.rcPaint.top) continue;
    layouts_.Draw(surface, line, viewport_.TextLeft(), top, around, decorations);
  }
  BitBlt(window_dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
         paint.rcPaint.bottom - paint.rcPaint.top, dc, paint.rcPaint.left, paint.rcPaint.top,
         SRCCOPY);
  SelectObject(dc, before);
  EndPaint(hwnd_, &paint);
}

void TMemo::OnFocus(bool gained) {
  focused_ = gained;
  if (gained) {
    DWORD width = 1;
    SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
    CreateCaret(hwnd_, nullptr, static_cast<int>(std::max<DWORD>(width, 1)),
                static_cast<int>(layouts_.LineHeight()));
    PlaceCaret();
    ShowCaret(hwnd_);
  } else {
    DestroyCaret();
  }
  Repaint();
}

// ---- Selecting and editing ----

void TMemo::Select(Position anchor, Position caret) {
  document_.Select(anchor, caret);
  document_.SealHistory();
  SelectionChanged();
}

void TMemo::MoveCaret(Position position, bool extend) {
  Select(extend ? document_.Anchor() : position, position);
  EnsureVisible(position);
}

void TMemo::SelectionChanged() {
  Repaint();
  PlaceCaret();
}

void TMemo::Type(std::u16string_view text) {
  if (read_only_) return;
  document_.ReplaceSelection(text, EditKind::kTyping);
  EnsureVisible(document_.Caret());
}

void TMemo::Undo() {
  if (read_only_) return;
  document_.Undo();
  EnsureVisible(document_.Caret());
}

void TMemo::Redo() {
  if (read_only_) return;
  document_.Redo();
  EnsureVisible(document_.Caret());
}

// ---- Keys and input methods ----

bool TMemo::OnKeyDown(WPARAM key) {
  const auto command = CommandForKey(key, Held(VK_CONTROL), Held(VK_SHIFT), Held(VK_MENU));
  if (!command) return false;
  Execute(*command);
  return true;
}

void TMemo::Execute(textview::KeyCommand key) {
  const TextCommand command = key.command;
  if (command == TextCommand::kSelectAll) {
    Select(0, Length());
  } else if (textview::IsMove(command)) {
    const int page = viewport_.VisibleLines();
    const Position target = moves_.Target(command, key.extend, page);
    if (command == TextCommand::kNextPage) viewport_.ScrollLines(page);
    if (command == TextCommand::kPreviousPage) viewport_.ScrollLines(-page);
    MoveCaret(target, key.extend);
  } else if (command == TextCommand::kCopy || (command == TextCommand::kCut && read_only_)) {
    Copy();  // cutting from a read-only box only copies
  } else if (!read_only_) {
    Edit(command);
    EnsureVisible(document_.Caret());
  }
}

void TMemo::Edit(TextCommand command) {
  switch (command) {
    case TextCommand::kCut:
      return Cut();
    case TextCommand::kPaste:
      return Paste();
    case TextCommand::kUndo:
      return Undo();
    case TextCommand::kRedo:
      return Redo();
    default:
      return textview::EditByKey(command, document_, boundaries_);
  }
}

void TMemo::OnChar(char16_t unit) {
  // Control characters come from keys the key map has taken (Enter, Tab,
  // BackSpace, Ctrl with a letter).
  if (unit < 0x20 || unit == 0x7F) return;
  if (textview::IsHighSurrogate(unit)) {
    pending_high_ = unit;
    return;
  }
  if (textview::IsLowSurrogate(unit) && pending_high_ != 0) {
    const char16_t pair[] = {pending_high_, unit};
    pending_high_ = 0;
    Type(std::u16string_view(pair, 2));
    return;
  }
  pending_high_ = 0;
  Type(std::u16string_view(&unit, 1));
}

void TMemo::OnImeComposition(LPARAM what) {
  const HIMC context = ImmGetContext(hwnd_);
  if (context == nullptr) return;
  const auto text_of = [context](DWORD kind) {
    const LONG bytes = ImmGetCompositionStringW(context, kind, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(std::max(bytes, 0L)) / sizeof(char16_t), u'\0');
    if (bytes > 0) ImmGetCompositionStringW(context, kind, text.data(), static_cast<DWORD>(bytes));
    return text;
  };
  if ((what & GCS_RESULTSTR) != 0) Type(text_of(GCS_RESULTSTR));
  std::u16string composing = (what & GCS_COMPSTR) != 0 ? text_of(GCS_COMPSTR) : std::u16string();
  const LONG cursor = (what & GCS_CURSORPOS) != 0
                          ? ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0)
                          : static_cast<LONG>(composing.size());
  ImmReleaseContext(hwnd_, context);
  if (read_only_) return;
  layouts_.SetPreedit(std::move(composing), static_cast<std::size_t>(std::max(cursor, 0L)));
  Repaint();
  PlaceCaret();
}

// ---- Mouse ----

textview::Click TMemo::ClickNow() const {
  return {static_cast<std::int64_t>(GetMessageTime()),
          static_cast<std::int64_t>(GetDoubleClickTime()),
          std::max(1, GetSystemMetrics(SM_CXDOUBLECLK) / 2)};
}

void TMemo::OnButtonDown(POINT point, bool shift, bool twice) {
  SetFocus(hwnd_);
  SetCapture(hwnd_);
  const textview::Point at{point.x, point.y};
  const Position position = viewport_.PositionAt(at);
  const text::Selection selected = twice ? mouse_.DoubleClick(position, at, ClickNow())
                                         : mouse_.Press(position, at, shift, ClickNow());
  Select(selected.anchor, selected.caret);
  EnsureVisible(selected.caret);
  moves_.ForgetColumn();
}

void TMemo::SelectByMouse(textview::Point point) {
  document_.Select(mouse_.DragTo(viewport_.PositionAt(point)));
  EnsureVisible(document_.Caret());
  SelectionChanged();
}

void TMemo::OnMouseMove(POINT point, bool button_held) {
  if (!mouse_.Selecting() || !button_held) return;
  const textview::Point at{point.x, point.y};
  SelectByMouse(at);
  RECT client{};
  GetClientRect(hwnd_, &client);
  // Past an edge, the selection goes on growing while the button is held.
  if (mouse_.HeldAt(at, PtInRect(&client, point) != 0)) {
    SetTimer(hwnd_, kHeldTimer, kHeldInterval, nullptr);
  } else {
    KillTimer(hwnd_, kHeldTimer);
  }
}

void TMemo::OnButtonUp() {
  if (!mouse_.Selecting()) return;
  mouse_.Release();
  KillTimer(hwnd_, kHeldTimer);
  if (GetCapture() == hwnd_) ReleaseCapture();
}

}  // namespace corvuna::windows
