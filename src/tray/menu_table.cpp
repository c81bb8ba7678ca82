/*
 * Hands out identifiers and keeps items under one mutex. Each item sets its handler under that
 * same mutex, so decide copies a handler that no setClickHandler is changing at that moment.
 */
#include "tray/menu_table.h"

#include <utility>

namespace hx {

MenuTable::Item::Item(const MenuTable& table, std::string title, std::string tooltip)
    : table(table), title(std::move(title)), tooltip(std::move(tooltip)) {}

void MenuTable::Item::setClickHandler(TrayItemHandler newHandler) {
  std::lock_guard lock(table.mutex_);
  handler = std::move(newHandler);
}

std::uint32_t MenuTable::nextId() {
  std::lock_guard lock(mutex_);
  // Pre-increment, so the first identifier returned is 1.
  return ++counter_;
}

TrayMenuItem& MenuTable::addItem(std::uint32_t id, std::string title, std::string tooltip, bool listed) {
  std::lock_guard lock(mutex_);
  Item& item = storage_.emplace_back(*this, std::move(title), std::move(tooltip));
  // Unlisted items are still stored, so the returned reference stays valid, but decide reports
  // their identifier as Unknown.
  if (listed) listed_[id] = &item;
  return item;
}

CommandDecision MenuTable::decide(std::uint32_t id) const {
  if (id == kNoItem) return {CommandRoute::Ignore, {}};
  std::lock_guard lock(mutex_);
  const auto found = listed_.find(id);
  if (found == listed_.end()) return {CommandRoute::Unknown, {}};
  return {CommandRoute::Item, found->second->handler};
}

std::map<std::uint32_t, MenuTable::ItemInfo> MenuTable::items() const {
  std::lock_guard lock(mutex_);
  std::map<std::uint32_t, ItemInfo> result;
  for (const auto& [id, item] : listed_) result[id] = {item->title, item->tooltip};
  return result;
}

}  // namespace hx
