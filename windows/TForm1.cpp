/*
 * Runs the main window directly on Win32. WindowProc ties the window handle to its TForm1 and
 * passes messages to OnMessage, which hands them to the handlers. OnCreate makes the controls from
 * kControls, and LayOut gives them whatever depends on the dpi, at creation and again when the dpi
 * changes. Clicks reach commands_ through OnCommand and Guard, and the commands act on the window
 * through the text, selection and message methods at the end. url_selected_ records the chosen
 * type, and the radio buttons' check marks are made to follow it.
 */
#include "windows/TForm1.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "codec/Utf8.h"
#include "commands/Links.h"
#include "failure/Exception.h"
#include "platform/TMisc.h"
#include "windows/Look.h"
#include "windows/MessageDialog.h"
#include "windows/WideText.h"

namespace corvuna::windows {
namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// The logo's renderings, by their size in pixels (the host renders them
// from the icon's drawing at every scale Windows offers); at a scale of
// one's own the nearest one at or above the size wanted is scaled to it.
constexpr std::array kLogoSizes = {CORVUNA_LOGO_SIZES};

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  // These icons have the system's sizes. LayOut later gives the window a pair made for its own
  // dpi.
  window_class.hIcon =
      static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour passed as a class brush must be its index plus one.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);
}

// Turns an id into its place in kControls and controls_. This works only while the ids run on
// without gaps in the table's order: kButton2 is 105, so its index is 4, the fifth entry.
int Index(ControlId id) { return static_cast<int>(id) - static_cast<int>(ControlId::kMemo1); }

// Radio buttons are of this class too, so Enter clicks a focused one as well. Case is ignored
// because the layout writes BUTTON. A longer class name is cut to fit the buffer and still does
// not match.
bool IsButton(HWND control) {
  wchar_t name[16];
  return GetClassNameW(control, name, 16) > 0 && lstrcmpiW(name, L"Button") == 0;
}

}  // namespace

TForm1::TForm1(HINSTANCE instance) : instance_(instance) {
  RegisterWindowClass(instance, WindowProc);
  TMemo::Register(instance);
  // The layout's placeholder caption, which FormCreate replaces before the
  // window is first shown.
  CreateWindowExW(0, kClassName, L"Form1", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  // WindowProc sets hwnd_ while CreateWindowExW is still running, and sets it back to null if the
  // window is destroyed, so the member tells whether creation succeeded.
  if (hwnd_ == nullptr) throw Exception("The window could not be created");
  commands_.FormCreate();
  // A new window has nothing to undo.
  SendMessageW(Control(ControlId::kMemo1), EM_EMPTYUNDOBUFFER, 0, 0);
  // A dropped file that the input cannot take says why.
  Memo(ControlId::kMemo1).OnRefused([this](std::u16string reason) { ShowMessage(reason); });
}

TForm1::~TForm1() {
  // A window the user has closed has already set hwnd_ to null in WM_NCDESTROY, so it is not
  // destroyed a second time.
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void TForm1::Show(int how) const {
  ShowWindow(hwnd_, how);
  UpdateWindow(hwnd_);
  SetFocus(Control(ControlId::kMemo1));
}

// Handles Enter and Tab before the message is dispatched, and returns true when the key has been
// used up. Other messages, and keys pressed while the focus is not on a direct child of this
// window, are left to the caller.
bool TForm1::PreTranslate(const MSG& msg) {
  const HWND focus = GetFocus();
  if (msg.message != WM_KEYDOWN || GetParent(focus) != hwnd_) return false;
  if (msg.wParam == VK_RETURN && IsButton(focus)) {
    SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
  }
  if (msg.wParam != VK_TAB) return false;
  // Round the controls that take the focus, in the layout's order, each
  // radio button too: the dialog manager would stop at the checked one of
  // a group only (a radio button's check moves its Tab stop). A text box
  // takes no tab.
  std::vector<HWND> stops;
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    // The style comes from the table and not from the live window, whose Tab stop bit moves with
    // the radio buttons' check.
    if ((kControls[i].style & WS_TABSTOP) != 0) stops.push_back(controls_[i]);
  }
  const auto at = std::find(stops.begin(), stops.end(), focus);
  if (at == stops.end()) return false;
  const auto index = static_cast<std::size_t>(at - stops.begin());
  const bool back = GetKeyState(VK_SHIFT) < 0;
  // A radio button that gets the focus unchecked says it was clicked (and
  // checks itself, on Windows): Tab onto one selects nothing.
  tabbing_ = true;
  // Going back adds one less than the number of stops, which keeps the unsigned sum from dropping
  // below zero. With eight stops, Shift+Tab on the first gives (0 + 7) % 8 = 7, and Tab on the
  // last gives (7 + 1) % 8 = 0. The click notice arrives during SetFocus, so tabbing_ need only be
  // set around this call.
  SetFocus(stops[(index + (back ? stops.size() - 1 : 1)) % stops.size()]);
  tabbing_ = false;
  // Puts the check marks back to url_selected_, in case the focus moved them.
  ShowSelectedType();
  return true;
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE carries the pointer given to CreateWindowExW. Storing it here, before WM_CREATE,
  // lets OnCreate already use the form and hwnd_.
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when there is no form to
  // pass them to.
  if (form == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  // This is the last message a window gets. The link is cut on both sides, so neither the form nor
  // the window keeps a stale reference to the other.
  if (message == WM_NCDESTROY) {
    form->hwnd_ = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return form->OnMessage(message, wparam, lparam);
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_COMMAND:
      OnCommand(static_cast<ControlId>(LOWORD(wparam)), HIWORD(wparam));
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SIZE:
      OnSize(LOWORD(lparam));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColor(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wparam, lparam);
  }
}

void TForm1::OnCreate() {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlLayout& control = kControls[i];
    // The sizes are still those for 96 dpi, and LayOut corrects them below. WS_CLIPSIBLINGS keeps
    // the header panel and the group box from painting over the controls in front of them.
    controls_[i] = CreateWindowExW(control.extended_style, control.window_class, control.text,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | control.style,
                                   control.x, control.y, control.width, control.height, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                   instance_, nullptr);
  }
  // Selected as the layout stores it, before any handler runs.
  SendMessageW(Control(ControlId::kRadioButton2), BM_SETCHECK, BST_CHECKED, 0);
  // This has to come before the frame is worked out, because it sets dpi_. The layout gives the
  // client area's size, so the borders and title bar are added to it.
  LayOut(GetDpiForWindow(hwnd_));
  RECT frame{0, 0, Scaled(kClientWidth), Scaled(kClientHeight)};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, 0, dpi_);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::OnCommand(ControlId id, WORD notification) {
  if (notification != BN_CLICKED) return;
  switch (id) {
    case ControlId::kBtnEncode:
      Guard([this] { commands_.btnEncodeClick(); });
      break;
    case ControlId::kBtnDecode:
      Guard([this] { commands_.btnDecodeClick(); });
      break;
    case ControlId::kButton2:
      TMisc::Open(kHomeUrl);
      break;
    case ControlId::kButton3:
      TMisc::Open(kFeedbackLink);
      break;
    case ControlId::kRadioButton1:
    case ControlId::kRadioButton2:
      // While Tab moves the focus, a radio button's click notice is not a choice by the user.
      if (!tabbing_) Select(id);
      break;
    default:
      // IDOK and IDCANCEL, which the dialog manager sends for Enter and
      // Escape: no button is the default or the cancel button.
      break;
  }
}

void TForm1::Select(ControlId radio_button) {
  const bool url = radio_button == ControlId::kRadioButton2;
  // A click on the button already selected changes nothing.
  if (url == url_selected_) return;
  // The record and the check marks change before the handlers run, because the handlers ask the
  // buttons which type is selected. Going from URL to String with only the prefix in the input,
  // RadioButton2Change finds URL off and does nothing, then RadioButton1Change clears the box.
  // Each handler has its own Guard, so a failure in the first does not stop the second.
  url_selected_ = url;
  ShowSelectedType();
  // The deselected button's handler first, then the selected one's.
  if (url) {
    Guard([this] { commands_.RadioButton1Change(); });
    Guard([this] { commands_.RadioButton2Change(); });
  } else {
    Guard([this] { commands_.RadioButton2Change(); });
    Guard([this] { commands_.RadioButton1Change(); });
  }
}

void TForm1::ShowSelectedType() const {
  // BM_SETCHECK sends no BN_CLICKED, so setting the marks does not lead back into Select.
  SendMessageW(Control(ControlId::kRadioButton1), BM_SETCHECK,
               url_selected_ ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageW(Control(ControlId::kRadioButton2), BM_SETCHECK,
               url_selected_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

template <typename Command>
void TForm1::Guard(Command command) {
  // The outer try also covers the inner handler, so a standard exception thrown while a decode
  // error is being reported is shown too. The message is modal and comes first, and the faulty
  // escape is selected, with the focus on the input, once it is closed.
  try {
    try {
      command();
    } catch (const EConvertError& error) {
      ShowFailure(error);
      commands_.DecodeErrorShown(error);
    }
  } catch (const std::exception& failure) {
    ShowFailure(failure);
  }
}

void TForm1::ShowFailure(const std::exception& failure) {
  ShowMessage(Utf8ToUtf16(ErrorDisplayText(ExceptionMessage(failure))));
}

void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // LayOut goes first so that dpi_ is already the new one when SetWindowPos causes a WM_SIZE,
  // whose handler scales the panel's height.
  LayOut(dpi);
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::OnSize(int width) {
  // The header panel follows the window's width; nothing else moves.
  if (HWND panel = Control(ControlId::kPanel1)) {
    SetWindowPos(panel, nullptr, 0, 0, width, Scaled(65), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm1::LayOut(UINT dpi) {
  dpi_ = dpi;
  FontHandle default_font = MakeFont(dpi, 11, FW_NORMAL);
  FontHandle title_font = MakeFont(dpi, 28, FW_BOLD);
  FontHandle credit_font = MakeFont(dpi, 12, FW_NORMAL);
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlLayout& control = kControls[i];
    const bool memo = control.id == ControlId::kMemo1 || control.id == ControlId::kMemo2;
    // Both edges are scaled, not the width and height, so controls that share an edge at 96 dpi
    // share it at other scales as well. The header panel and the logo box both end at 65, for
    // instance. A text box gets a smaller rectangle that leaves room for its drawn edge.
    const RECT box =
        memo ? MemoBox(control.id)
             : RECT{Scaled(control.x), Scaled(control.y), Scaled(control.x + control.width),
                    Scaled(control.y + control.height)};
    SetWindowPos(controls_[i], nullptr, box.left, box.top, box.right - box.left,
                 box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    const HFONT chosen = control.font == FontKind::kTitle    ? title_font.get()
                         : control.font == FontKind::kCredit ? credit_font.get()
                                                             : default_font.get();
    SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
  }
  // The controls hold the new fonts before the old ones go.
  default_font_ = std::move(default_font);
  title_font_ = std::move(title_font);
  credit_font_ = std::move(credit_font);
  const int wanted = Scaled(kLogoSize);
  // Taking the first size that is large enough finds the nearest one only if the sizes are in
  // ascending order. With 48, 64 and 96, a wanted size of 60 picks 64. If none is large enough,
  // the last one is used and scaled up.
  const auto nearest = std::find_if(kLogoSizes.begin(), kLogoSizes.end(),
                                    [wanted](int size) { return size >= wanted; });
  const int chosen = nearest == kLogoSizes.end() ? kLogoSizes.back() : *nearest;
  const std::wstring name = L"LOGO" + std::to_wstring(chosen);
  // LR_CREATEDIBSECTION keeps the picture's own pixel format, with the alpha that DrawLogo blends
  // by. If loading fails, logo_ is empty and no logo is drawn.
  logo_.reset(static_cast<HBITMAP>(
      LoadImageW(instance_, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  panel_brush_.reset(CreateSolidBrush(GetSysColor(COLOR_3DLIGHT)));
  icons_.Give(instance_, hwnd_, dpi_);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

RECT TForm1::MemoBox(ControlId memo) const {
  const ControlLayout& control = kControls[static_cast<std::size_t>(Index(memo))];
  RECT box{Scaled(control.x), Scaled(control.y), Scaled(control.x + control.width),
           Scaled(control.y + control.height)};
  // Takes the edge's thickness off the layout's rectangle. With edges 2 pixels thick at 96 dpi,
  // Memo1 shrinks from 8, 72, 345, 129 to 10, 74, 343, 127.
  InflateRect(&box, -static_cast<int>(GetSystemMetricsForDpi(SM_CXEDGE, dpi_)),
              -static_cast<int>(GetSystemMetricsForDpi(SM_CYEDGE, dpi_)));
  return box;
}

void TForm1::OnPaint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(hwnd_, &paint);
  for (const ControlId memo : {ControlId::kMemo1, ControlId::kMemo2}) {
    RECT edge = MemoBox(memo);
    // Undoes the shrinking in MemoBox, so the edge is drawn just outside the text box, on the
    // window's own surface. Both places must use the same metrics, or a gap or an overlap appears.
    InflateRect(&edge, static_cast<int>(GetSystemMetricsForDpi(SM_CXEDGE, dpi_)),
                static_cast<int>(GetSystemMetricsForDpi(SM_CYEDGE, dpi_)));
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  EndPaint(hwnd_, &paint);
}

HWND TForm1::Control(ControlId id) const { return controls_[static_cast<std::size_t>(Index(id))]; }

LRESULT TForm1::OnCtlColor(HDC dc, HWND control) {
  // The labels stand on the header panel.
  if (control == Control(ControlId::kLabel1) || control == Control(ControlId::kLabel2)) {
    // The label's text is drawn without a background of its own. The returned brush fills the
    // label and stays owned by panel_brush_, so it must not be a temporary.
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(panel_brush_.get());
  }
  return DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(control));
}

void TForm1::OnDrawItem(const DRAWITEMSTRUCT& item) const {
  // The panel's face and its lower edge, under the logo too.
  FillRect(item.hDC, &item.rcItem, panel_brush_.get());
  RECT line = item.rcItem;
  // At least one pixel, so the line does not vanish at a small scale. The panel and the logo box
  // have the same height, so their lines meet.
  line.top = line.bottom - std::max(1, Scaled(1));
  FillRect(item.hDC, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  if (item.hwndItem == Control(ControlId::kImage1)) DrawLogo(item.hDC, item.rcItem);
}

void TForm1::DrawLogo(HDC dc, const RECT& box) const {
  BITMAP picture{};
  if (!logo_ || GetObjectW(logo_.get(), sizeof picture, &picture) == 0) return;
  const int size = Scaled(kLogoSize);
  // Centred, the offsets rounded half to even.
  const auto offset = [size](LONG extent) {
    // At 96 dpi the box is 57 by 65 and the logo 48, so 4.5 becomes 4 and 8.5 becomes 8 under the
    // default rounding mode.
    return static_cast<int>(std::nearbyint((static_cast<double>(extent) - size) / 2));
  };
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ before = SelectObject(source, logo_.get());
  // With a constant alpha of 255, the picture's own alpha alone decides the blend. AlphaBlend
  // expects the colours to be premultiplied by it.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, box.left + offset(box.right - box.left), box.top + offset(box.bottom - box.top),
             size, size, source, 0, 0, picture.bmWidth, picture.bmHeight, blend);
  // The bitmap must be out of the device context before logo_ can delete it, which happens at the
  // next change of dpi.
  SelectObject(source, before);
  DeleteDC(source);
}

// The result is dereferenced without a test, so the id must be that of one of the two text boxes
// and its window must still exist.
TMemo& TForm1::Memo(ControlId memo) const { return *TMemo::Of(Control(memo)); }

std::vector<TextRun> TForm1::InputRuns() { return Memo(ControlId::kMemo1).Runs(); }

void TForm1::PrependToInput(std::u16string_view text) { Memo(ControlId::kMemo1).InsertAt(0, text); }

void TForm1::ClearInput() { Memo(ControlId::kMemo1).SetText({}); }

void TForm1::AddInputLine(std::u16string_view line) { Memo(ControlId::kMemo1).AddLine(line); }

void TForm1::ReplaceOutputText(CompactText text) {
  Memo(ControlId::kMemo2).SetCompactText(std::move(text));
}

void TForm1::SelectInput(std::size_t from, std::size_t to) {
  TMemo& input = Memo(ControlId::kMemo1);
  SetFocus(Control(ControlId::kMemo1));
  const auto start = static_cast<TMemo::Position>(from);
  const auto end = static_cast<TMemo::Position>(to);
  input.Select(start, end);
  // The start is scrolled to last, so it is what stays in view when the range does not fit.
  input.EnsureVisible(end);
  input.EnsureVisible(start);
}

bool TForm1::IsStringSelected() const {
  // Asks the button and not url_selected_. The two agree because Select updates the marks before
  // it runs a command.
  return SendMessageW(Control(ControlId::kRadioButton1), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool TForm1::IsUrlSelected() const {
  return SendMessageW(Control(ControlId::kRadioButton2), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::ShowMessage(std::u16string_view text) { ShowMessageDialog(instance_, hwnd_, text); }

void TForm1::SetCaption(std::u16string_view text) {
  // A string view need not end in a null character, which SetWindowTextW relies on.
  SetWindowTextW(hwnd_, Terminated(text).c_str());
}

}  // namespace corvuna::windows
