#pragma once
// Which handler a mouse notification of the tray icon leads to. The icon's
// callback message names the mouse event by its window-message number (the
// classic decoding: the event in lParam).

#include <cstdint>

namespace hx {

// The Windows numbers of the mouse events the tray reacts to.
inline constexpr std::uint32_t kMouseLeftDown = 0x0201;      // WM_LBUTTONDOWN
inline constexpr std::uint32_t kMouseLeftUp = 0x0202;        // WM_LBUTTONUP
inline constexpr std::uint32_t kMouseLeftDoubleClick = 0x0203;  // WM_LBUTTONDBLCLK
inline constexpr std::uint32_t kMouseRightUp = 0x0205;       // WM_RBUTTONUP

enum class ClickAction { None, Left, Double, Right, ShowMenu };

struct ClickHandlersSet {
  bool left = false;
  bool doubleClick = false;
  bool right = false;
};

// Left release, double-click and right release call their handler when one
// is set; a right release without a handler shows the menu; every other
// event (moves, presses, middle button, right double-click) does nothing.
ClickAction routeClick(std::uint32_t mouseEvent, ClickHandlersSet set);

}  // namespace hx
