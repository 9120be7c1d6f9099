// What the Windows window shows, read back as an accessibility tool reads
// it: from its controls, by their messages (WM_GETTEXT, BM_GETCHECK,
// EM_GETSEL), in another process under the same Wine. The end-to-end test
// drives the window with keys and the mouse, and asks this what came of it.
//   probe.exe window           caption, client size, dpi, every control, focus
//   probe.exe text ID FILE     control ID's text, as UTF-16 (little end first)
//   probe.exe selection ID     control ID's selection: "START END"
//   probe.exe scrollbars ID    the scroll bars text box ID shows: "vertical horizontal"
//   probe.exe dialog           the open message dialog: title, text and its
//                              size, buttons, and whether the window takes
//                              input meanwhile
//   probe.exe page TITLE       the texts the window titled TITLE shows now
//                              (an installer's page), one a line
//   probe.exe click TITLE TEXT  clicks the button that shows TEXT in the
//                              window titled TITLE
//   probe.exe paste FILE       puts FILE's UTF-16 on the clipboard, as a
//                              Windows program's copy would
//   probe.exe clipboard FILE   the clipboard's text, as UTF-16, into FILE
//   probe.exe menu             the open context menu's items
//   probe.exe paste-into ID FILE  pastes FILE's UTF-16 into control ID over
//                              its text: the milliseconds until painted
//   probe.exe time ID          clicks button ID: the milliseconds until the
//                              window has painted what it did (bench/run-windows)
//   probe.exe type ID AT       types "x" at AT (a fraction of control ID's
//                              text, 0 to 1): the milliseconds until painted
//   probe.exe end ID           the caret to control ID's end and into view:
//                              the milliseconds until painted
//   probe.exe copy-paste ID    control ID's text copied and pasted over
//                              itself: the milliseconds until painted
//   probe.exe memory           what the window's process has committed, in MiB
//   probe.exe close            closes the window
//   probe.exe hold FILE SECONDS   holds FILE open, shared with no one
// Each waits up to ten seconds for the window; exit status 1 without it.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

HWND g_window = nullptr;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::wstring TextOf(HWND control) {
  const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied =
      SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

// Line breaks and tabs written out, so that each control is one line.
std::string Shown(const std::wstring& text) {
  std::string shown;
  for (const char c : Utf8(text)) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else if (c == '\t')
      shown += "\\t";
    else
      shown += c;
  }
  return shown;
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Utf8(name);
}

bool FindWindowOfCorvuna() {
  for (int i = 0; i < 100 && g_window == nullptr; ++i) {
    g_window = FindWindowW(L"TForm1", L"Corvuna - Quenmark");
    if (g_window == nullptr) Sleep(100);
  }
  return g_window != nullptr;
}

HWND Focused() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(g_window, nullptr), &info);
  return info.hwndFocus;
}

int Window() {
  RECT client{};
  GetClientRect(g_window, &client);
  std::printf("caption: %s\n", Shown(TextOf(g_window)).c_str());
  std::printf("client: %ldx%ld\n", client.right, client.bottom);
  std::printf("dpi: %u\n", GetDpiForWindow(g_window));
  for (HWND child = GetWindow(g_window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box{};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, g_window, reinterpret_cast<POINT*>(&box), 2);
    // What is seen of it, where a region clips it.
    RECT seen{};
    if (GetWindowRgnBox(child, &seen) != ERROR) {
      box.right = box.left + seen.right;
      box.bottom = box.top + seen.bottom;
    }
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    std::string state;
    if (ClassOf(child) == "Button") {
      const auto check = SendMessageW(child, BM_GETCHECK, 0, 0);
      if (check == BST_CHECKED) state += " checked";
    }
    if ((style & WS_TABSTOP) != 0) state += " tabstop";
    std::printf("control %d %s \"%s\" %ld,%ld %ldx%ld%s\n", GetDlgCtrlID(child),
                ClassOf(child).c_str(), Shown(TextOf(child)).c_str(), box.left, box.top,
                box.right - box.left, box.bottom - box.top, state.c_str());
  }
  std::printf("focus: %d\n", GetDlgCtrlID(Focused()));
  return 0;
}

int Text(int id, const char* path) {
  const std::wstring text = TextOf(GetDlgItem(g_window, id));
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 1;
  std::fwrite(text.data(), sizeof(wchar_t), text.size(), file);
  return std::fclose(file) == 0 ? 0 : 1;
}

// The scroll bars a text box shows: those that lie within what is seen of it.
int ScrollBars(int id) {
  const HWND box = GetDlgItem(g_window, id);
  RECT window{};
  RECT seen{};
  GetWindowRect(box, &window);
  if (GetWindowRgnBox(box, &seen) == ERROR)
    seen = {0, 0, window.right - window.left, window.bottom - window.top};
  const bool vertical = (GetWindowLongW(box, GWL_STYLE) & WS_VSCROLL) != 0 &&
                        seen.right == window.right - window.left;
  const bool horizontal = (GetWindowLongW(box, GWL_STYLE) & WS_HSCROLL) != 0 &&
                          seen.bottom == window.bottom - window.top;
  std::printf("%s%s%s\n", vertical ? "vertical" : "", vertical && horizontal ? " " : "",
              horizontal ? "horizontal" : "");
  return 0;
}

int Selection(int id) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(GetDlgItem(g_window, id), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  std::printf("%lu %lu\n", start, end);
  return 0;
}

// The visible top-level window titled title (an installer puts a blank
// after it on some pages), once there is one.
HWND FindTitled(const char* title) {
  struct Search {
    std::string title;
    HWND found;
  } search{title, nullptr};
  for (int i = 0; i < 100 && search.found == nullptr; ++i) {
    EnumWindows(
        [](HWND window, LPARAM lparam) -> BOOL {
          auto* wanted = reinterpret_cast<Search*>(lparam);
          std::string shown = Utf8(TextOf(window));
          while (!shown.empty() && shown.back() == ' ') shown.pop_back();
          if (!IsWindowVisible(window) || shown != wanted->title) return TRUE;
          wanted->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  return search.found;
}

// The texts of the visible windows within the top-level one titled title.
int Page(const char* title) {
  const HWND top = FindTitled(title);
  if (top == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  EnumChildWindows(
      top,
      [](HWND child, LPARAM) -> BOOL {
        if (IsWindowVisible(child) && !TextOf(child).empty()) {
          std::printf("%s\n", Shown(TextOf(child)).c_str());
        }
        return TRUE;
      },
      0);
  return 0;
}

// Clicks the visible button within the window titled title that shows text.
int Click(const char* title, const char* text) {
  struct Search {
    std::string text;
    HWND found;
  } search{text, nullptr};
  const HWND top = FindTitled(title);
  if (top == nullptr) return 1;
  EnumChildWindows(
      top,
      [](HWND child, LPARAM lparam) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(lparam);
        if (!IsWindowVisible(child) || ClassOf(child) != "Button" ||
            Utf8(TextOf(child)) != wanted->text) {
          return TRUE;
        }
        wanted->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Posted: the click may start work that the button's window does before
  // it answers.
  return search.found != nullptr && PostMessageW(search.found, BM_CLICK, 0, 0) ? 0 : 1;
}

// The message dialog: a window of the dialog class on the window's thread.
int Dialog() {
  const DWORD thread = GetWindowThreadProcessId(g_window, nullptr);
  HWND dialog = nullptr;
  for (int i = 0; i < 50 && dialog == nullptr; ++i) {
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM found) -> BOOL {
          if (ClassOf(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(found) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) Sleep(100);
  }
  if (dialog == nullptr) {
    std::printf("no dialog\n");
    return 1;
  }
  std::printf("title: \"%s\"\n", Shown(TextOf(dialog)).c_str());
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (ClassOf(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
      // The place for an icon, empty unless the dialog shows one.
      if (SendMessageW(child, STM_GETICON, 0, 0) != 0) std::printf("icon\n");
      continue;
    }
    std::printf("%s: \"%s\"\n", ClassOf(child).c_str(), Shown(TextOf(child)).c_str());
    if (ClassOf(child) == "Static") {
      RECT box{};
      GetClientRect(child, &box);
      std::printf("text size: %ldx%ld\n", box.right, box.bottom);
    }
  }
  std::printf("window takes input: %s\n", IsWindowEnabled(g_window) ? "yes" : "no");
  return 0;
}

// A file's UTF-16 (little end first), null-terminated.
std::vector<wchar_t> ReadText(const char* path) {
  std::vector<wchar_t> text;
  if (FILE* file = std::fopen(path, "rb")) {
    wchar_t units[4096];
    while (const std::size_t got = std::fread(units, sizeof(wchar_t), 4096, file)) {
      text.insert(text.end(), units, units + got);
    }
    std::fclose(file);
  }
  text.push_back(L'\0');
  return text;
}

int Paste(const char* path);

// Milliseconds from start until now.
double MillisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// Has the window paint what changed, now.
void Paint() { RedrawWindow(g_window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

// Pastes FILE's UTF-16 into control ID from the clipboard, as Ctrl+V would:
// prints the milliseconds until the window has painted it.
int PasteInto(int id, const char* path) {
  if (Paste(path) != 0) return 1;
  const HWND box = GetDlgItem(g_window, id);
  SendMessageW(box, EM_SETSEL, 0, -1);
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  SendMessageW(box, WM_PASTE, 0, 0);
  Paint();
  std::printf("%.1f\n", MillisecondsSince(start));
  return 0;
}

// Clicks button ID: prints the milliseconds from the click until the
// window has painted what it did.
int Time(int id) {
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  SendMessageW(GetDlgItem(g_window, id), BM_CLICK, 0, 0);
  Paint();
  std::printf("%.1f\n", MillisecondsSince(start));
  return 0;
}

// Times what happens to control ID until the window has painted it.
template <typename Action>
int Timed(Action action) {
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  action();
  Paint();
  std::printf("%.1f\n", MillisecondsSince(start));
  return 0;
}

int Type(int id, double at) {
  const HWND box = GetDlgItem(g_window, id);
  const auto length = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
  const auto position = static_cast<WPARAM>(static_cast<double>(length) * at);
  SendMessageW(box, EM_SETSEL, position, static_cast<LPARAM>(position));
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  Paint();
  return Timed([box] { SendMessageW(box, WM_CHAR, 'x', 0); });
}

int End(int id) {
  const HWND box = GetDlgItem(g_window, id);
  SendMessageW(box, EM_SETSEL, 0, 0);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  Paint();
  return Timed([box] {
    const auto length = static_cast<WPARAM>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0));
    SendMessageW(box, EM_SETSEL, length, static_cast<LPARAM>(length));
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
  });
}

int CopyPaste(int id) {
  const HWND box = GetDlgItem(g_window, id);
  return Timed([box] {
    SendMessageW(box, EM_SETSEL, 0, -1);
    SendMessageW(box, WM_COPY, 0, 0);
    SendMessageW(box, WM_PASTE, 0, 0);
  });
}

int Memory() {
  DWORD process_id = 0;
  GetWindowThreadProcessId(g_window, &process_id);
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  const bool read =
      process != nullptr &&
      GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) != 0;
  if (process != nullptr) CloseHandle(process);
  if (!read) return 1;
  // What it has committed of its own (Wine gives no PrivateUsage).
  std::printf("%.0f\n", static_cast<double>(counters.PagefileUsage) / (1 << 20));
  return 0;
}

int Paste(const char* path) {
  const std::vector<wchar_t> text = ReadText(path);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() * sizeof(wchar_t));
  std::copy(text.begin(), text.end(), static_cast<wchar_t*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  if (!OpenClipboard(nullptr)) return 1;
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  return 0;
}

// The clipboard's text, every unit before its last, terminating one: what
// a copy of a text holding U+0000 holds too.
int Clipboard(const char* path) {
  if (!OpenClipboard(nullptr)) return 1;
  const HANDLE memory = GetClipboardData(CF_UNICODETEXT);
  const auto* text = memory != nullptr ? static_cast<const wchar_t*>(GlobalLock(memory)) : nullptr;
  std::size_t length = text != nullptr ? GlobalSize(memory) / sizeof(wchar_t) : 0;
  while (length > 0 && text[length - 1] == L'\0') --length;
  FILE* file = std::fopen(path, "wb");
  if (file != nullptr && text != nullptr) std::fwrite(text, sizeof(wchar_t), length, file);
  if (text != nullptr) GlobalUnlock(memory);
  CloseClipboard();
  return file != nullptr && std::fclose(file) == 0 && text != nullptr ? 0 : 1;
}

// The open context menu's items, one a line, "(greyed)" after one that
// cannot be chosen.
int Menu() {
  HWND menu_window = nullptr;
  for (int i = 0; i < 50 && menu_window == nullptr; ++i) {
    menu_window = FindWindowW(L"#32768", nullptr);
    if (menu_window == nullptr || !IsWindowVisible(menu_window)) {
      menu_window = nullptr;
      Sleep(100);
    }
  }
  if (menu_window == nullptr) {
    std::printf("no menu\n");
    return 1;
  }
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t label[64] = {};
    if (GetMenuStringW(menu, static_cast<UINT>(i), label, 64, MF_BYPOSITION) == 0) continue;
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    std::printf("%s%s\n", Utf8(label).c_str(),
                (state & (MF_GRAYED | MF_DISABLED)) != 0 ? " (greyed)" : "");
  }
  return 0;
}

// Holds a file open for a while, sharing it with no one, as another
// program that has it open for itself does.
int Hold(const char* path, int seconds) {
  const HANDLE file =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  Sleep(static_cast<DWORD>(seconds) * 1000);
  CloseHandle(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "paste" && argc == 3) return Paste(argv[2]);
  if (command == "clipboard" && argc == 3) return Clipboard(argv[2]);
  if (command == "menu") return Menu();
  if (command == "hold" && argc == 4) return Hold(argv[2], std::atoi(argv[3]));
  if (command == "page" && argc == 3) return Page(argv[2]);
  if (command == "click" && argc == 4) return Click(argv[2], argv[3]);
  if (!FindWindowOfCorvuna()) {
    std::printf("no window\n");
    return 1;
  }
  if (command == "window") return Window();
  if (command == "text" && argc == 4) return Text(std::atoi(argv[2]), argv[3]);
  if (command == "selection" && argc == 3) return Selection(std::atoi(argv[2]));
  if (command == "scrollbars" && argc == 3) return ScrollBars(std::atoi(argv[2]));
  if (command == "dialog") return Dialog();
  if (command == "paste-into" && argc == 4) return PasteInto(std::atoi(argv[2]), argv[3]);
  if (command == "time" && argc == 3) return Time(std::atoi(argv[2]));
  if (command == "type" && argc == 4) return Type(std::atoi(argv[2]), std::atof(argv[3]));
  if (command == "end" && argc == 3) return End(std::atoi(argv[2]));
  if (command == "copy-paste" && argc == 3) return CopyPaste(std::atoi(argv[2]));
  if (command == "memory") return Memory();
  if (command == "close") return PostMessageW(g_window, WM_CLOSE, 0, 0) ? 0 : 1;
  std::fprintf(stderr, "usage: see the top of probe.cpp\n");
  return 2;
}
