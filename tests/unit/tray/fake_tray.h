#pragma once
// A tray facility that writes what it is asked to do into a journal shared
// with the fake browser side, so tests can check the order of everything.
// Its menu keeps identifiers and handlers in the real MenuTable.

#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tray/menu_table.h"
#include "tray/tray_facility.h"

namespace hx::testing {

using Journal = std::vector<std::string>;

class FakeTray final : public TrayFacility, public TrayMenu {
 public:
  explicit FakeTray(Journal& journal) : journal_(journal) {}

  void run(std::function<void()> onReady, std::function<void()> onExit) override;
  void setIcon(std::span<const unsigned char> iconFile) override;
  void setTooltip(std::string_view text) override;
  void setLeftClickHandler(TrayClickHandler handler) override;
  void setDoubleClickHandler(TrayClickHandler handler) override;
  void setRightClickHandler(TrayClickHandler handler) override;
  TrayMenuItem& addMenuItem(std::string_view title, std::string_view tooltip) override;
  void addSeparator() override;
  void requestEnd() override;
  Error showMenu() override;

  // What a user's action would do, as the real facility routes it.
  void clickLeft() { click(left); }
  void clickDouble() { click(doubleClick); }
  void clickRight() { click(right); }
  void pick(std::uint32_t id);

  std::span<const unsigned char> icon;
  TrayClickHandler left, doubleClick, right;
  MenuTable menu;

 private:
  // Records that a handler was set, then hands it to the real table's item.
  class JournaledItem final : public TrayMenuItem {
   public:
    JournaledItem(Journal& journal, std::uint32_t id, TrayMenuItem& item) : journal_(journal), id_(id), item_(item) {}
    void setClickHandler(TrayItemHandler handler) override;

   private:
    Journal& journal_;
    std::uint32_t id_;
    TrayMenuItem& item_;
  };

  void click(const TrayClickHandler& handler);

  Journal& journal_;
  std::deque<JournaledItem> items_;
};

}  // namespace hx::testing
