/*
 * Each tray call appends a line to the shared journal before it stores whatever the tests inspect.
 * run calls onReady and then onExit at once, with no loop between them. Menu items take their
 * identifiers and handlers from the real MenuTable, and each is wrapped in a JournaledItem so that
 * setting its handler is journaled too. click and pick replay a user's action by calling the
 * stored handlers directly.
 */
#include "fake_tray.h"

#include <utility>

namespace hx::testing {

void FakeTray::JournaledItem::setClickHandler(TrayItemHandler handler) {
  journal_.push_back("item handler " + std::to_string(id_));
  item_.setClickHandler(std::move(handler));
}

void FakeTray::run(std::function<void()> onReady, std::function<void()> onExit) {
  journal_.push_back("run");
  onReady();
  onExit();
}

void FakeTray::setIcon(std::span<const unsigned char> iconFile) {
  journal_.push_back("set icon");
  // Only the span is kept, so the caller's buffer must outlive its use here.
  icon = iconFile;
}

void FakeTray::setTooltip(std::string_view text) { journal_.push_back("set tooltip " + std::string(text)); }

void FakeTray::setLeftClickHandler(TrayClickHandler handler) {
  journal_.push_back("set left-click handler");
  left = std::move(handler);
}

void FakeTray::setDoubleClickHandler(TrayClickHandler handler) {
  journal_.push_back("set double-click handler");
  doubleClick = std::move(handler);
}

void FakeTray::setRightClickHandler(TrayClickHandler handler) {
  journal_.push_back("set right-click handler");
  right = std::move(handler);
}

TrayMenuItem& FakeTray::addMenuItem(std::string_view title, std::string_view tooltip) {
  const auto id = menu.nextId();
  journal_.push_back("add item " + std::to_string(id) + " " + std::string(title) + " / " + std::string(tooltip));
  auto& item = menu.addItem(id, std::string(title), std::string(tooltip));
  // items_ is a deque, so the returned reference stays valid as more items are added.
  return items_.emplace_back(journal_, id, item);
}

// A separator consumes an identifier without entering the table, so the next item skips that
// number.
void FakeTray::addSeparator() { journal_.push_back("add separator " + std::to_string(menu.nextId())); }

void FakeTray::requestEnd() { journal_.push_back("request end"); }

Error FakeTray::showMenu() {
  journal_.push_back("show menu");
  return {};
}

void FakeTray::click(const TrayClickHandler& handler) {
  // An unset handler makes the click do nothing.
  if (handler) handler(this);
}

void FakeTray::pick(std::uint32_t id) {
  const auto decision = menu.decide(id);
  // The route is not checked; an unknown or handlerless identifier simply runs nothing.
  if (decision.handler) decision.handler();
}

}  // namespace hx::testing
