// TMemo's scroll bars, as the view's viewport asks for them (Windows counts
// a bar's page in its range), and the bars, the wheel and a new size moving
// the view.
#include "windows/textbox/TMemo.h"

#include <algorithm>

namespace corvuna::windows {

int TMemo::ViewWidth() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // The client area starts at 0, so its right edge is its width, with any visible scroll bar
  // already left out.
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

// The position is kept by the bar itself, not in a member. Since the range counts the page, the
// furthest position is nMax - nPage + 1: with nMax 109 and a page of 10 that is 100, and a request
// for 105 ends there. An unchanged position returns early, without a repaint.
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

// The position is not in the mask, so it stays unless the new range forces Windows to move it. The
// step is ignored, as OnScroll picks its own. A maximum of 100 and a page of 10 give nMax 109,
// which SetVerticalValue turns back into 100.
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
  // Range, page and position go in one call, so the position is held against the new range, not
  // the old one.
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
  // Even a box of no width gives the layouts a reach of 64. This comes before the bars are
  // updated, since the viewport works on the same layouts.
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
      // nTrackPos has 32 bits where the scroll message carries 16, so a drag can reach beyond
      // position 65535.
      value = info.nTrackPos;
      break;
    case SB_TOP:
      value = info.nMin;
      break;
    case SB_BOTTOM:
      // This is past the furthest position by the page less one; both paths below clamp it.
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
    // A positive delta moves towards the start: -240 is -2 notches, which at 3 lines a notch adds
    // 6 to the position.
    SetVerticalValue(VerticalValue() - notches * static_cast<int>(lines));
    return;
  }
  // Sideways, one character counts as half a line's height, and at least one pixel: with a line
  // height of 16 and 3 characters a notch, a notch moves 24.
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

}  // namespace corvuna::windows
