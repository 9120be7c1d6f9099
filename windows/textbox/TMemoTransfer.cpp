// What TMemo hands to other programs and takes from them: the clipboard
// (a copy rendered only when another program reads it; one of our boxes'
// copies pasted as its pieces), dropped files, the context menu's
// commands, and the messages an edit control answers, for tools that
// speak to edit controls.
#include "windows/textbox/TMemo.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "codec/Utf8.h"
#include "windows/WideText.h"

namespace corvuna::windows {
namespace {

using text::EditKind;
using text::Position;
using textview::TextCommand;

// What the pieces hold, as one string.
std::u16string TextOf(const std::vector<text::Piece>& pieces) {
  std::u16string text;
  text.reserve(static_cast<std::size_t>(text::LengthOf(pieces)));
  for (const text::Piece& piece : pieces) piece.View().AppendTo(text);
  return text;
}

// A file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  // Sharing both reads and writes lets a file be opened while another program still has it open
  // for writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char block[1 << 16];
  DWORD got = 0;
  bool read = true;
  // ReadFile reports the end of a file as success with zero bytes, so the loop ends on either that
  // or a failure, and read tells them apart. An empty file thus gives an empty string, while a
  // failure part way drops what was read and gives nothing.
  while ((read = ReadFile(file, block, sizeof block, &got, nullptr) != 0) && got > 0) {
    bytes.append(block, got);
  }
  CloseHandle(file);
  if (!read) return std::nullopt;
  return bytes;
}

}  // namespace

void TMemo::Copy() {
  if (!document_.HasSelection() || !OpenClipboard(hwnd_)) return;
  // Held, and rendered only when a program reads it: copying 100 MB costs
  // nothing until then.
  EmptyClipboard();
  // EmptyClipboard makes this window the owner and sends WM_DESTROYCLIPBOARD to the former one,
  // which may be this same box, so the new pieces are taken only after it.
  const text::Span selection = document_.SelectedSpan();
  held_copy_ = document_.Pieces(selection.start, selection.Length());
  // A null handle promises the format without its data; Windows sends the owner WM_RENDERFORMAT
  // when a program asks for it. held_copy_ must therefore stay as it is for as long as the promise
  // stands.
  SetClipboardData(CF_UNICODETEXT, nullptr);
  CloseClipboard();
}

// Turns the held pieces into the one block of memory the clipboard takes. It neither opens nor
// closes the clipboard, so it needs it open already, as it is while Windows asks for a promised
// format.
void TMemo::RenderClipboard() const {
  const std::u16string text = TextOf(held_copy_);
  // The clipboard wants movable memory and a closing zero: 3 units take 8 bytes.
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (memory == nullptr) return;
  auto* units = static_cast<char16_t*>(GlobalLock(memory));
  std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
  units[text.size()] = u'\0';
  GlobalUnlock(memory);
  // Once the call succeeds the block belongs to the system and must not be freed here; only on
  // failure is it still ours.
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

// Tries the owner's held pieces first, which needs neither the clipboard opened nor the text
// rendered, and otherwise reads CF_UNICODETEXT. In both cases SealHistory comes before the
// replacement, as it does for a dropped file and EM_REPLACESEL.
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
      // The block may be larger than its text, and its closing zero may be absent, so the search
      // stops at the block's end. A block of 16 bytes that holds "abc" and a zero has room for 8
      // units, and 3 are taken.
      const std::size_t room = GlobalSize(memory) / sizeof(char16_t);
      text.assign(units, std::find(units, units + room, u'\0'));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  // With nothing to paste, the selection is left as it was rather than replaced by nothing.
  if (text.empty()) return;
  document_.SealHistory();
  document_.ReplaceSelection(std::move(text), EditKind::kOther);
  EnsureVisible(document_.Caret());
}

void TMemo::OnContextMenu(POINT screen_point) {
  // Both coordinates are -1 when the menu was asked for from the keyboard; it then opens just
  // under the caret.
  if (screen_point.x == -1 && screen_point.y == -1) {
    const textview::Rect caret = viewport_.CaretRect(document_.Caret());
    screen_point = {caret.left, caret.top + caret.height};
    ClientToScreen(hwnd_, &screen_point);
  }
  const bool selection = document_.HasSelection();
  const bool can_paste = IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
  const HMENU menu = CreatePopupMenu();
  const auto add = [menu](TextCommand command, const wchar_t* label, bool enabled) {
    // Identifiers are the command's value plus one, because TrackPopupMenu returns 0 when nothing
    // is chosen; the one is taken off again before Execute.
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
  // TPM_RETURNCMD makes the call wait and return the chosen identifier, so no WM_COMMAND has to be
  // handled.
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                    screen_point.x, screen_point.y, 0, hwnd_, nullptr);
  DestroyMenu(menu);
  if (chosen > 0) Execute({static_cast<TextCommand>(chosen - 1)});
}

void TMemo::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::wstring path;
  if (count == 1) {
    // The first call gives the length without the closing zero, hence the one more; the second
    // resize cuts the string to what was copied. A path of 8 units goes to 9, then back to 8.
    path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  }
  // Frees the drop's memory, so the path has to be read before this, and each return below is
  // already covered.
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
  // Selecting the whole text first makes the file's text replace it in one edit; the caret then
  // goes to the start.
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
      // wparam counts the closing zero: a buffer of 10 units gets at most 9 of the text, and the
      // result is the number copied without the zero.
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
      // The result has 16 bits for each end, so an end at 70000 shows as 65535; the DWORDs written
      // above hold the larger values.
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
      const auto start = static_cast<int>(wparam);
      const auto end = static_cast<int>(lparam);
      // A start of -1 drops the selection and leaves the caret in place. A negative end means the
      // end of the text, so 0 and -1 select it all; in a text of 10 units, 2 and 50 select from 2
      // to 10.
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
      // A read-only box keeps no history. The flag is what the members test, and the window's
      // style is changed with it so that programs reading the style see the same state.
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
      // Tells the caller that the message was not answered here; the 0 returned with it means
      // nothing.
      handled = false;
      return 0;
  }
}

}  // namespace corvuna::windows
