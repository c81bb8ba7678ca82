#pragma once
// The notification-area facility as the tray's handlers see it: one icon with
// a tooltip, three click handlers, a pop-up menu, and a once-only end request.
// Every operation except run may be called from any thread.

#include <functional>
#include <span>
#include <string_view>

#include "platform/error.h"

namespace hx {

// The menu handle given to click handlers: a reference to the tray whose one
// operation pops its menu up at the pointer.
class TrayMenu {
 public:
  // Returns when the menu has closed; fails when the pointer cannot be read.
  [[nodiscard]] virtual Error showMenu() = 0;

 protected:
  ~TrayMenu() = default;
};

// Click handlers get the menu handle; the tray always passes one.
using TrayClickHandler = std::function<void(TrayMenu*)>;
using TrayItemHandler = std::function<void()>;

// A menu entry that was added; its click handler is set after adding.
class TrayMenuItem {
 public:
  virtual void setClickHandler(TrayItemHandler handler) = 0;

 protected:
  ~TrayMenuItem() = default;
};

class TrayFacility {
 public:
  virtual ~TrayFacility() = default;

  // Runs the tray on the calling thread: makes its window, icon and empty
  // menu, starts onReady once on a thread of its own, runs the thread's
  // message loop, calls onExit on this thread when the tray ends, and
  // returns after a quit.
  virtual void run(std::function<void()> onReady, std::function<void()> onExit) = 0;

  // Failures of these are reported by the facility itself and not returned.
  virtual void setIcon(std::span<const unsigned char> iconFile) = 0;
  virtual void setTooltip(std::string_view text) = 0;
  virtual void setLeftClickHandler(TrayClickHandler handler) = 0;
  virtual void setDoubleClickHandler(TrayClickHandler handler) = 0;
  virtual void setRightClickHandler(TrayClickHandler handler) = 0;

  // Appends an entry after the entries so far. The item stays valid as long
  // as the facility, also when it could not be put in the menu.
  virtual TrayMenuItem& addMenuItem(std::string_view title, std::string_view tooltip) = 0;
  virtual void addSeparator() = 0;

  // Once-only: the first request ends the tray when its thread next takes a
  // message; later requests do nothing. Returns at once.
  virtual void requestEnd() = 0;
};

}  // namespace hx
