// The facility's portable pieces: the menu's identifiers and command
// routing, click routing, the tooltip cut and the ready gate.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tray/click_routing.h"
#include "tray/click_sequence.h"
#include "tray/menu_table.h"
#include "tray/ready_gate.h"
#include "tray/tooltip_text.h"

namespace hx {
namespace {

using namespace std::chrono_literals;

// --- menu identifiers and command routing ----------------------------------

TEST(MenuTable, ItemsAndSeparatorsShareOneCounterFromOne) {
  MenuTable table;
  // nextId hands out rising numbers from 1, whether or not an item is later added under that
  // number.
  EXPECT_EQ(table.nextId(), 1u);
  table.addItem(1, "a", "");
  EXPECT_EQ(table.nextId(), 2u);  // a separator takes a number too
  EXPECT_EQ(table.nextId(), 3u);
  table.addItem(3, "b", "");
  // items() holds only the numbers given to addItem, keyed by number; 2 was taken by nextId alone.
  const auto items = table.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.at(1).title, "a");
  EXPECT_EQ(items.at(3).title, "b");
}

TEST(MenuTable, CommandRouting) {
  MenuTable table;
  int picked = 0;
  // The handler is attached through the returned reference, and decide later hands that same
  // handler back.
  table.addItem(table.nextId(), "with handler", "tip").setClickHandler([&] { ++picked; });
  table.nextId();  // separator 2
  table.addItem(table.nextId(), "without handler", "tip");
  // Unlisted: per the cases, decide gives Unknown for id 4 and its handler never runs, so picked
  // stays 1 and not 101.
  table.addItem(table.nextId(), "not in the menu", "tip", /*listed=*/false).setClickHandler([&] { picked += 100; });

  struct Case {
    std::uint32_t id;
    CommandRoute route;
    bool hasHandler;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, CommandRoute::Ignore, false},  // all 32 bits set
      {1, CommandRoute::Item, true},
      {2, CommandRoute::Unknown, false},  // separators are not in the table
      {3, CommandRoute::Item, false},
      {4, CommandRoute::Unknown, false},  // an entry the menu could not take
      {0, CommandRoute::Unknown, false},
      {0xFFFFu, CommandRoute::Unknown, false},  // only 16 bits set is an identifier like any other
  };
  // Every handler that decide returns is called, so picked counts runs: only id 1's handler may
  // run.
  for (const auto& c : cases) {
    const auto decision = table.decide(c.id);
    EXPECT_EQ(decision.route, c.route) << "id " << c.id;
    EXPECT_EQ(bool(decision.handler), c.hasHandler) << "id " << c.id;
    if (decision.handler) decision.handler();
  }
  EXPECT_EQ(picked, 1);
}

TEST(MenuTable, AHandlerSetAfterAddingIsTheOneThatRuns) {
  MenuTable table;
  auto& item = table.addItem(table.nextId(), "x", "");
  std::string ran;
  item.setClickHandler([&] { ran = "first"; });
  item.setClickHandler([&] { ran = "second"; });
  // The later setClickHandler replaced the first, and decide returns the current one.
  table.decide(1).handler();
  EXPECT_EQ(ran, "second");
}

// --- click routing -----------------------------------------------------------

TEST(ClickRouting, Table) {
  // Events that routeClick must ignore, tested next to the kMouse constants from the header.
  constexpr std::uint32_t kMouseMove = 0x0200, kLeftDown = 0x0201, kRightDown = 0x0204,
                          kRightDoubleClick = 0x0206, kMiddleDown = 0x0207, kMiddleUp = 0x0208;
  // The three flags are left, double and right, in that order: {true, true, false} lacks only the
  // right handler.
  const ClickHandlersSet all{true, true, true}, none{};
  struct Case {
    std::uint32_t event;
    ClickHandlersSet set;
    ClickAction action;
  };
  // A right release without a right handler falls back to showing the menu. A left release or
  // double-click without its handler does nothing. Downs, moves, the right double-click, the
  // middle button and 0 route nowhere.
  const Case cases[] = {
      {kMouseLeftUp, all, ClickAction::Left},
      {kMouseLeftDoubleClick, all, ClickAction::Double},
      {kMouseRightUp, all, ClickAction::Right},
      {kMouseLeftUp, none, ClickAction::None},
      {kMouseLeftDoubleClick, none, ClickAction::None},
      {kMouseRightUp, none, ClickAction::ShowMenu},
      {kMouseRightUp, {true, true, false}, ClickAction::ShowMenu},
      {kMouseLeftUp, {false, true, true}, ClickAction::None},
      {kMouseMove, all, ClickAction::None},
      {kLeftDown, all, ClickAction::None},
      {kRightDown, all, ClickAction::None},
      {kRightDoubleClick, all, ClickAction::None},
      {kMiddleDown, all, ClickAction::None},
      {kMiddleUp, all, ClickAction::None},
      {0, none, ClickAction::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(routeClick(c.event, c.set), c.action) << "event 0x" << std::hex << c.event;
  }
}

// --- single left click or double-click ------------------------------------------

TEST(ClickSequence, ALeftReleaseWaitsAndADoubleClickDropsIt) {
  constexpr std::uint32_t kTimeOver = 0xFFFFFFFF;  // the double-click time passed
  constexpr std::uint32_t kMove = 0x0200, kRightDown = 0x0204, kRightDoubleClick = 0x0206;
  constexpr std::uint32_t kDown = kMouseLeftDown, kUp = kMouseLeftUp, kDouble = kMouseLeftDoubleClick,
                          kRightUp = kMouseRightUp;
  // noRight and noDouble each clear one flag.
  const ClickHandlersSet all{true, true, true}, none{}, noRight{true, true, false}, noDouble{true, false, true};
  // wait asks the caller to start the double-click timer and to act on nothing yet.
  const ClickStep nothing{}, wait{ClickAction::None, ClickTimer::Start};
  const ClickStep left{ClickAction::Left}, right{ClickAction::Right}, menu{ClickAction::ShowMenu};
  // A double-click cancels the running timer, so the waiting left click never fires.
  const ClickStep doubleDropsLeft{ClickAction::Double, ClickTimer::Cancel};

  struct Case {
    const char* name;
    ClickHandlersSet set;
    std::vector<std::uint32_t> events;
    std::vector<ClickStep> steps;
  };
  // A single left release only starts the wait, and the timeout delivers Left. After a lost
  // release, the next release starts a fresh wait. Two releases without a double-click restart the
  // wait and yield one Left, and a second timeout finds nothing waiting. A right release acts at
  // once and cancels a waiting left. With no handlers, a left release starts no timer. A
  // double-click without its handler still cancels the wait.
  const Case cases[] = {
      {"single left click", all, {kMove, kDown, kUp, kMove, kTimeOver}, {nothing, nothing, wait, nothing, left}},
      {"double-click", all, {kDown, kUp, kDouble, kUp, kTimeOver}, {nothing, wait, doubleDropsLeft, nothing, nothing}},
      {"double-click then a single click",
       all,
       {kDown, kUp, kDouble, kUp, kDown, kUp, kTimeOver},
       {nothing, wait, doubleDropsLeft, nothing, nothing, wait, left}},
      {"double-click whose release was lost, then a single click",
       all,
       {kDown, kUp, kDouble, kDown, kUp, kTimeOver},
       {nothing, wait, doubleDropsLeft, nothing, wait, left}},
      {"double-click reported without a first release",
       all,
       {kDouble, kUp, kTimeOver},
       {{ClickAction::Double}, nothing, nothing}},
      {"two releases without a double-click: one menu",
       all,
       {kDown, kUp, kDown, kUp, kTimeOver, kTimeOver},
       {nothing, wait, nothing, wait, left, nothing}},
      {"right click at once", all, {kRightDown, kRightUp}, {nothing, right}},
      {"right click drops a waiting left one",
       all,
       {kUp, kRightUp, kTimeOver},
       {wait, {ClickAction::Right, ClickTimer::Cancel}, nothing}},
      {"right click without a handler", noRight, {kRightUp, kRightDoubleClick}, {menu, nothing}},
      {"no handlers yet",
       none,
       {kDown, kUp, kDouble, kUp, kTimeOver, kRightUp},
       {nothing, nothing, nothing, nothing, nothing, menu}},
      {"double-click without a handler still drops the left one",
       noDouble,
       {kDown, kUp, kDouble, kUp, kTimeOver},
       {nothing, wait, {ClickAction::None, ClickTimer::Cancel}, nothing, nothing}},
  };
  for (const auto& c : cases) {
    // A fresh sequence per case, so no waiting click carries over from the case before.
    ClickSequence sequence;
    // Each event must have exactly one expected step.
    ASSERT_EQ(c.events.size(), c.steps.size()) << c.name;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      // kTimeOver is not a mouse event: it stands for the timer expiring and goes to
      // onDoubleClickTimeOver.
      const ClickStep step = c.events[i] == kTimeOver ? sequence.onDoubleClickTimeOver(c.set)
                                                      : sequence.onMouseEvent(c.events[i], c.set);
      EXPECT_EQ(step, c.steps[i]) << c.name << ", event " << i << ": action " << int(step.action) << " timer "
                                  << int(step.timer);
    }
  }
}

// --- tooltip cut ---------------------------------------------------------------

TEST(TooltipLength, KeepsAtMost127UnitsAndNeverHalfAPair) {
  // One character outside the Basic Multilingual Plane, held as a surrogate pair of two UTF-16
  // units.
  const std::u16string pair = u"\U0001F6A3";  // two units
  const std::u16string a126(126, u'a');
  struct Case {
    std::u16string text;
    std::size_t length;
  };
  // The limit is 127 UTF-16 units, so 128 or 400 'a's become 127. After 126 'a's the pair would
  // fill units 127 and 128, so the cut falls before it at 126. After 125 'a's the pair fills units
  // 126 and 127 and is kept. A lone high surrogate followed by 'b' counts as an ordinary unit,
  // giving 127.
  const Case cases[] = {
      {u"", 0},
      {u"禾溪舟APP", 6},
      {std::u16string(127, u'a'), 127},
      {std::u16string(128, u'a'), 127},
      {std::u16string(400, u'a'), 127},
      {a126 + pair, 126},                    // 128 units, the pair as 127th and 128th: cut before it
      {a126 + pair + u"tail", 126},          // the pair straddles the cut
      {std::u16string(125, u'a') + pair + u"tail", 127},  // the pair ends at the 127th unit
      {a126 + u'\xD800' + u"b", 127},       // a lone high surrogate is no pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tooltipLength(std::u16string_view(c.text)), c.length) << "text of " << c.text.size() << " units";
  }
}

// --- the ready gate --------------------------------------------------------------

TEST(ReadyGate, HoldsTheWaiterUntilOpened) {
  ReadyGate gate;
  // wait runs on another thread because it blocks until open or cancel.
  auto waiter = std::async(std::launch::async, [&] { return gate.wait(); });
  // After 50 ms the waiter must still be blocked; this shows only that it did not return early
  // within that time.
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  gate.open();
  EXPECT_TRUE(waiter.get());
}

TEST(ReadyGate, CancelReleasesTheWaiterWithoutReadyAndTheFirstDecisionStays) {
  ReadyGate cancelled;
  auto waiter = std::async(std::launch::async, [&] { return cancelled.wait(); });
  // Cancel comes first, and the first decision stays: the later open does not change it, so wait
  // returns false now and for any later caller.
  cancelled.cancel();
  cancelled.open();
  EXPECT_FALSE(waiter.get());
  EXPECT_FALSE(cancelled.wait());

  ReadyGate opened;
  opened.open();
  // The reverse order: once the gate is opened, cancel changes nothing and wait still returns
  // true.
  opened.cancel();
  EXPECT_TRUE(opened.wait());
}

}  // namespace
}  // namespace hx
