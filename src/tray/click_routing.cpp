/*
 * Maps one mouse event and the handlers present to an action; only the right release has a
 * fallback, the menu.
 */
#include "tray/click_routing.h"

namespace hx {

ClickAction routeClick(std::uint32_t mouseEvent, ClickHandlersSet set) {
  switch (mouseEvent) {
    case kMouseLeftUp:
      return set.left ? ClickAction::Left : ClickAction::None;
    case kMouseLeftDoubleClick:
      return set.doubleClick ? ClickAction::Double : ClickAction::None;
    case kMouseRightUp:
      // Unlike the left events, a missing right handler still leads to an action.
      return set.right ? ClickAction::Right : ClickAction::ShowMenu;
    default:
      return ClickAction::None;
  }
}

}  // namespace hx
