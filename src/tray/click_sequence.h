#pragma once
// Tells a single left click from a double-click in the icon's stream of mouse
// events. The system reports a double-click as press, release, double-click,
// release; showing the menu on the first release would open it in the middle
// of the gesture, and its modal loop would swallow the second click. So a
// left release waits for the system's double-click time: the double-click
// drops it, and only a release that no double-click followed in time calls
// the left-click handler. The release that ends a double-click calls nothing.
// A right release acts at once.

#include <cstdint>

#include "tray/click_routing.h"

namespace hx {

// What the double-click timer should do after an event.
enum class ClickTimer { Keep, Start, Cancel };

struct ClickStep {
  ClickAction action = ClickAction::None;
  ClickTimer timer = ClickTimer::Keep;

  friend bool operator==(const ClickStep&, const ClickStep&) = default;
};

// Lives on the tray's thread; the caller runs the timer (the system's
// double-click time) and the handlers as each step says, after the step is
// taken, so a handler that serves the thread's messages sees the new state.
class ClickSequence {
 public:
  ClickStep onMouseEvent(std::uint32_t mouseEvent, ClickHandlersSet set);
  // The double-click time has passed since the last left release. A late
  // expiry, after the wait was cancelled, does nothing.
  ClickStep onDoubleClickTimeOver(ClickHandlersSet set);

 private:
  enum class State { Idle, LeftReleased, InDoubleClick };
  State state_ = State::Idle;
};

}  // namespace hx
