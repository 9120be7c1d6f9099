#include "windows/textbox/TMemo.h"

#include <imm.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "codec/Utf8.h"
#include "textview/Characters.h"
#include "textview/KeyEdits.h"
#include "windows/Handles.h"
#include "windows/WideText.h"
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

// What the pieces hold, as one string.
std::u16string TextOf(const std::vector<text::Piece>& pieces) {
  std::u16string text;
  text.reserve(static_cast<std::size_t>(text::LengthOf(pieces)));
  for (const text::Piece& piece : pieces) piece.View().AppendTo(text);
  return text;
}

// A file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char block[1 << 16];
  DWORD got = 0;
  bool read = true;
  while ((read = ReadFile(file, block, sizeof block, &got, nullptr) != 0) && got > 0) {
    bytes.append(block, got);
  }
  CloseHandle(file);
  if (!read) return std::nullopt;
  return bytes;
}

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

// ---- Geometry and scrolling ----

int TMemo::ViewWidth() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return client.right;
}

int TMemo::ViewHeight() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return client.bottom;
}

int TMemo::VerticalValue() const {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, SB_VERT, &info);
  return info.nPos;
}

void TMemo::SetVerticalValue(int value) {
  SCROLLINFO range{sizeof range, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, SB_VERT, &range);
  const int maximum = std::max(0, range.nMax - static_cast<int>(range.nPage) + 1);
  value = std::clamp(value, 0, maximum);
  if (value == VerticalValue()) return;
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, value, 0};
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
  Repaint();
  PlaceCaret();
}

void TMemo::SetVerticalRange(int maximum, int page, int) {
  // Windows counts the page in the range; a bar whose page holds its range
  // is hidden.
  SCROLLINFO info{
      sizeof info, SIF_RANGE | SIF_PAGE, 0, maximum + page - 1, static_cast<UINT>(page), 0, 0};
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
}

int TMemo::HorizontalValue() const {
  SCROLLINFO info{sizeof info, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, SB_HORZ, &info);
  return info.nPos;
}

int TMemo::HorizontalMaximum() const {
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, SB_HORZ, &info);
  return std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
}

void TMemo::SetHorizontal(int maximum, int page, int, int value) {
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  maximum + page - 1,
                  static_cast<UINT>(page),
                  value,
                  0};
  SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
}

void TMemo::OnSize() {
  layouts_.SetReach(std::max(ViewWidth(), 64));
  viewport_.UpdateScrollBars();
  Repaint();
  PlaceCaret();
}

void TMemo::OnScroll(int bar, WORD request) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, bar, &info);
  const int line = bar == SB_VERT ? 1 : std::max(1, static_cast<int>(layouts_.LineHeight()));
  int value = info.nPos;
  switch (request) {
    case SB_LINEUP:
      value -= line;
      break;
    case SB_LINEDOWN:
      value += line;
      break;
    case SB_PAGEUP:
      value -= static_cast<int>(info.nPage);
      break;
    case SB_PAGEDOWN:
      value += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      value = info.nTrackPos;
      break;
    case SB_TOP:
      value = info.nMin;
      break;
    case SB_BOTTOM:
      value = info.nMax;
      break;
    default:
      return;
  }
  if (bar == SB_VERT) {
    SetVerticalValue(value);
    return;
  }
  const int maximum = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  SCROLLINFO moved{sizeof moved, SIF_POS, 0, 0, 0, std::clamp(value, 0, maximum), 0};
  SetScrollInfo(hwnd_, SB_HORZ, &moved, TRUE);
  viewport_.ScrollBarMoved();
  Repaint();
  PlaceCaret();
}

void TMemo::OnWheel(int delta, bool sideways) {
  UINT lines = 3;
  SystemParametersInfoW(sideways ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int notches = delta / WHEEL_DELTA;
  if (notches == 0) return;
  if (!sideways) {
    SetVerticalValue(VerticalValue() - notches * static_cast<int>(lines));
    return;
  }
  const int step = std::max(1, static_cast<int>(layouts_.LineHeight()) / 2);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, SB_HORZ, &info);
  const int maximum = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  SCROLLINFO moved{sizeof moved,
                   SIF_POS,
                   0,
                   0,
                   0,
                   std::clamp(info.nPos - notches * static_cast<int>(lines) * step, 0, maximum),
                   0};
  SetScrollInfo(hwnd_, SB_HORZ, &moved, TRUE);
  viewport_.ScrollBarMoved();
  Repaint();
  PlaceCaret();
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

void TMemo::Copy() {
  if (!document_.HasSelection() || !OpenClipboard(hwnd_)) return;
  // Held, and rendered only when a program reads it: copying 100 MB costs
  // nothing until then.
  EmptyClipboard();
  const text::Span selection = document_.SelectedSpan();
  held_copy_ = document_.Pieces(selection.start, selection.Length());
  SetClipboardData(CF_UNICODETEXT, nullptr);
  CloseClipboard();
}

void TMemo::RenderClipboard() const {
  const std::u16string text = TextOf(held_copy_);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (memory == nullptr) return;
  auto* units = static_cast<char16_t*>(GlobalLock(memory));
  std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
  units[text.size()] = u'\0';
  GlobalUnlock(memory);
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
}

void TMemo::Cut() {
  Copy();
  DeleteSelection();
}

void TMemo::DeleteSelection() {
  if (read_only_ || !document_.HasSelection()) return;
  document_.Erase(document_.SelectionStart(), document_.SelectionEnd(), EditKind::kOther);
  EnsureVisible(document_.Caret());
}

void TMemo::Paste() {
  if (read_only_) return;
  // A copy of one of our boxes: its pieces, shared.
  if (const TMemo* owner = Of(GetClipboardOwner());
      owner != nullptr && !owner->held_copy_.empty()) {
    const std::vector<text::Piece> pieces = owner->held_copy_;
    document_.SealHistory();
    document_.ReplaceSelection(pieces, EditKind::kOther);
    EnsureVisible(document_.Caret());
    return;
  }
  if (!OpenClipboard(hwnd_)) return;
  std::u16string text;
  if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(memory))) {
      const std::size_t room = GlobalSize(memory) / sizeof(char16_t);
      text.assign(units, std::find(units, units + room, u'\0'));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  if (text.empty()) return;
  document_.SealHistory();
  document_.ReplaceSelection(std::move(text), EditKind::kOther);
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

void TMemo::OnContextMenu(POINT screen_point) {
  if (screen_point.x == -1 && screen_point.y == -1) {
    const textview::Rect caret = viewport_.CaretRect(document_.Caret());
    screen_point = {caret.left, caret.top + caret.height};
    ClientToScreen(hwnd_, &screen_point);
  }
  const bool selection = document_.HasSelection();
  const bool can_paste = IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
  const HMENU menu = CreatePopupMenu();
  const auto add = [menu](TextCommand command, const wchar_t* label, bool enabled) {
    AppendMenuW(menu, static_cast<UINT>(MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED)),
                static_cast<UINT_PTR>(command) + 1, label);
  };
  add(TextCommand::kUndo, L"&Undo", !read_only_ && document_.CanUndo());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(TextCommand::kCut, L"Cu&t", !read_only_ && selection);
  add(TextCommand::kCopy, L"&Copy", selection);
  add(TextCommand::kPaste, L"&Paste", !read_only_ && can_paste);
  add(TextCommand::kDeleteForward, L"&Delete", !read_only_ && selection);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(TextCommand::kSelectAll, L"Select &All", Length() > 0);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                    screen_point.x, screen_point.y, 0, hwnd_, nullptr);
  DestroyMenu(menu);
  if (chosen > 0) Execute({static_cast<TextCommand>(chosen - 1)});
}

void TMemo::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::wstring path;
  if (count == 1) {
    path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  }
  DragFinish(drop);
  if (read_only_) return;
  const std::u16string shown = u"\"" + Core(path) + u"\"";
  if (count != 1) {
    if (refused_) refused_(u"Drop one file: its text takes the box's text's place.");
    return;
  }
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    if (refused_) refused_(shown + u" cannot be read.");
    return;
  }
  if (!IsUtf8(*bytes)) {
    if (refused_) {
      refused_(shown +
               u" is not UTF-8 text, so it was not put in the box. To percent-encode a file's "
               u"bytes, whatever they are, use corvuna-cli (corvuna-cli --help).");
    }
    return;
  }
  document_.SealHistory();
  document_.Select(0, document_.Length());
  document_.ReplaceSelection(Utf8ToUtf16(*bytes), EditKind::kOther);
  document_.Select(0, 0);
  SetFocus(hwnd_);
  SelectionChanged();
  EnsureVisible(document_.Caret());
}

// ---- What an edit control answers ----

LRESULT TMemo::OnEditMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = true;
  switch (message) {
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(std::min<Position>(Length(), 0x7FFFFFFF));
    case WM_GETTEXT: {
      if (wparam == 0) return 0;
      const auto count = std::min<Position>(Length(), static_cast<Position>(wparam) - 1);
      const std::u16string text = document_.Read(0, count);
      auto* out = reinterpret_cast<char16_t*>(lparam);
      std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
      out[text.size()] = u'\0';
      return static_cast<LRESULT>(text.size());
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      SetText(text != nullptr ? std::u16string(text) : std::u16string());
      return TRUE;
    }
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(document_.SelectionStart());
      const auto end = static_cast<DWORD>(document_.SelectionEnd());
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = start;
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = end;
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
      const auto start = static_cast<int>(wparam);
      const auto end = static_cast<int>(lparam);
      if (start == -1) {
        Select(document_.Caret(), document_.Caret());
      } else {
        const Position length = Length();
        Select(std::min<Position>(start, length),
               end < 0 ? length : std::min<Position>(end, length));
      }
      return 0;
    }
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      if (text != nullptr && !read_only_) {
        document_.SealHistory();
        document_.ReplaceSelection(std::u16string_view(text), EditKind::kOther);
        EnsureVisible(document_.Caret());
      }
      return 0;
    }
    case EM_SCROLLCARET:
      EnsureVisible(document_.Caret());
      return TRUE;
    case EM_SETREADONLY:
      read_only_ = wparam != 0;
      document_.KeepHistory(!read_only_);
      SetWindowLongW(hwnd_, GWL_STYLE,
                     read_only_ ? GetWindowLongW(hwnd_, GWL_STYLE) | ES_READONLY
                                : GetWindowLongW(hwnd_, GWL_STYLE) & ~ES_READONLY);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      document_.ClearHistory();
      return 0;
    case EM_CANUNDO:
      return !read_only_ && document_.CanUndo();
    case EM_UNDO:
    case WM_UNDO:
      Undo();
      return TRUE;
    case WM_CUT:
      read_only_ ? Copy() : Cut();
      return 0;
    case WM_COPY:
      Copy();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      DeleteSelection();
      return 0;
    case EM_SETLIMITTEXT:
      return 0;  // no limit
    default:
      handled = false;
      return 0;
  }
}

}  // namespace corvuna::windows
