#include "tray/click_sequence.h"

namespace hx {

ClickStep ClickSequence::onMouseEvent(std::uint32_t mouseEvent, ClickHandlersSet set) {
  const ClickTimer dropWaitingLeft = state_ == State::LeftReleased ? ClickTimer::Cancel : ClickTimer::Keep;
  switch (mouseEvent) {
    case kMouseLeftUp:
      if (state_ == State::InDoubleClick) {
        state_ = State::Idle;  // the release that ends the double-click
        return {};
      }
      if (routeClick(kMouseLeftUp, set) == ClickAction::None) return {};
      state_ = State::LeftReleased;  // a second release without a double-click waits anew
      return {.action = ClickAction::None, .timer = ClickTimer::Start};
    case kMouseLeftDoubleClick:
      state_ = State::InDoubleClick;
      return {.action = routeClick(kMouseLeftDoubleClick, set), .timer = dropWaitingLeft};
    case kMouseLeftDown:
      // A new press while a double-click's release is still due: that
      // release was lost (the pointer left the icon), this is a new click.
      if (state_ == State::InDoubleClick) state_ = State::Idle;
      return {};
    case kMouseRightUp:
      // The right button's menu takes the place of a left one still waiting.
      state_ = State::Idle;
      return {.action = routeClick(kMouseRightUp, set), .timer = dropWaitingLeft};
    default:
      return {};  // moves, the right press and double-click, the middle button
  }
}

ClickStep ClickSequence::onDoubleClickTimeOver(ClickHandlersSet set) {
  if (state_ != State::LeftReleased) return {};
  state_ = State::Idle;
  return {.action = routeClick(kMouseLeftUp, set)};
}

}  // namespace hx
