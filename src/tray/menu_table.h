#pragma once
// The tray menu's bookkeeping, apart from any window system: one identifier
// counter that items and separators share (from 1, in the order of adding),
// and the table from identifier to item that menu commands are routed by.
// Safe to use from several threads: the menu is built on one thread while
// commands arrive on another.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "tray/tray_facility.h"

namespace hx {

// What a menu command with a given identifier leads to.
enum class CommandRoute {
  Ignore,   // all 32 bits set: no item was picked
  Unknown,  // no item has this identifier: reported, nothing else
  Item,     // an item's handler runs, when it has one
};

struct CommandDecision {
  CommandRoute route = CommandRoute::Ignore;
  TrayItemHandler handler;  // a copy, so it can run with no lock held
};

class MenuTable {
 public:
  static constexpr std::uint32_t kNoItem = 0xFFFFFFFFu;

  // The identifier of the next entry, item or separator.
  std::uint32_t nextId();

  // Keeps the item; `listed` items take part in command routing, the others
  // (entries that could not be put in the menu) only hold their handler.
  TrayMenuItem& addItem(std::uint32_t id, std::string title, std::string tooltip, bool listed = true);

  CommandDecision decide(std::uint32_t id) const;

  struct ItemInfo {
    std::string title;
    std::string tooltip;
  };
  // The listed items in identifier order.
  std::map<std::uint32_t, ItemInfo> items() const;

 private:
  class Item final : public TrayMenuItem {
   public:
    Item(const MenuTable& table, std::string title, std::string tooltip);
    void setClickHandler(TrayItemHandler handler) override;

    const MenuTable& table;
    std::string title;
    std::string tooltip;
    TrayItemHandler handler;  // under table.mutex_
  };

  mutable std::mutex mutex_;
  std::uint32_t counter_ = 0;
  std::deque<Item> storage_;  // stable addresses for the items handed out
  std::map<std::uint32_t, Item*> listed_;
};

}  // namespace hx
