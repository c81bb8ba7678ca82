// The tray handlers against a fake facility and a fake browser side, all
// writing into one journal so that the order of every step shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>

#include "fake_tray.h"
#include "log/logger.h"
#include "log/stderr_writer.h"
#include "tray/tray_handlers.h"

namespace hx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeTray;
using testing::Journal;

const std::string kHome = "https://site.example";
const std::string kRegistration = "https://site.example/register/index.html";
const std::string kLogin = "https://site.example/customer/index.html";

// Journals the message of every record the logger writes.
class JournalWriter final : public Writer {
 public:
  explicit JournalWriter(Journal& journal) : journal_(journal) {}
  WriteResult Write(std::string_view record) override {
    const auto at = record.find(" msg=");
    std::string_view msg = at == std::string_view::npos ? "" : record.substr(at + 5);
    if (!msg.empty() && msg.back() == '\n') msg.remove_suffix(1);
    journal_.push_back("log " + std::string(msg));
    return {record.size(), {}};
  }

 private:
  Journal& journal_;
};

class TrayHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appLog.SetLevel(Level::Debug);
    appLog.SetOutput(&logWriter);
    setTrayContext({
        .tray = &tray,
        .iconFile = icon,
        .pages = {kHome, kRegistration, kLogin},
        .doGlobalNav =
            [this](const std::string& address) {
              journal.push_back("nav " + address);
              if (auto hook = onNav.find(address); hook != onNav.end() && hook->second) {
                auto again = std::exchange(hook->second, nullptr);  // once per address
                again();
              }
              journal.push_back("nav done " + address);
            },
        .closeMainWebView = [this] { journal.push_back("close main web view"); },
    });
  }
  void TearDown() override {
    static StderrWriter standardError;
    appLog.SetOutput(&standardError);
    setTrayContext({});
  }

  // The handlers with the menu built, without the first page's journal lines.
  void ready() {
    onAppReady();
    journal.clear();
  }

  Journal journal;
  JournalWriter logWriter{journal};
  FakeTray tray{journal};
  std::array<unsigned char, 4> icon{0, 0, 1, 0};
  // What the "user" does while the window of an address is open.
  std::map<std::string, std::function<void()>> onNav;
};

TEST_F(TrayHandlersTest, ReadySetsIconTooltipHandlersAndMenuInOrderThenOpensHome) {
  onAppReady();
  EXPECT_THAT(journal, ElementsAre("set icon", "set tooltip 禾溪舟APP", "set left-click handler",
                                   "set double-click handler", "set right-click handler",
                                   "add item 1 主界面 / 打开主界面", "item handler 1", "add separator 2",
                                   "add item 3 注册 / 进行注册", "item handler 3",
                                   "add item 4 登录 / 使用已经注册的账户名及密码进行登录", "item handler 4",
                                   "add separator 5", "add item 6 退出 / 退出程序", "item handler 6",
                                   "nav " + kHome, "nav done " + kHome));
  EXPECT_EQ(tray.icon.data(), icon.data());
  EXPECT_EQ(tray.icon.size(), icon.size());
}

TEST_F(TrayHandlersTest, MenuHasSixEntriesWithSeparatorsAtTwoAndFive) {
  ready();
  const auto items = tray.menu.items();
  std::vector<std::uint32_t> ids;
  for (const auto& [id, info] : items) ids.push_back(id);
  EXPECT_THAT(ids, ElementsAre(1, 3, 4, 6));
  EXPECT_EQ(tray.menu.decide(2).route, CommandRoute::Unknown);
  EXPECT_EQ(tray.menu.decide(5).route, CommandRoute::Unknown);
  EXPECT_EQ(tray.menu.decide(7).route, CommandRoute::Unknown);
}

TEST_F(TrayHandlersTest, MenuItemsOpenTheirPages) {
  ready();
  const std::pair<std::uint32_t, std::string> cases[] = {{1, kHome}, {3, kRegistration}, {4, kLogin}};
  for (const auto& [id, address] : cases) {
    journal.clear();
    tray.pick(id);
    EXPECT_THAT(journal, ElementsAre("nav " + address, "nav done " + address)) << "item " << id;
  }
}

TEST_F(TrayHandlersTest, ClicksShowTheMenuOrOpenHome) {
  ready();
  tray.clickLeft();
  EXPECT_THAT(journal, ElementsAre("show menu"));
  journal.clear();
  tray.clickRight();
  EXPECT_THAT(journal, ElementsAre("show menu"));
  journal.clear();
  tray.clickDouble();
  EXPECT_THAT(journal, ElementsAre("nav " + kHome, "nav done " + kHome));
}

TEST_F(TrayHandlersTest, ClickHandlersWithoutAMenuHandleDoNothing) {
  ready();
  onClickTray(nullptr);
  onClickRightTray(nullptr);
  EXPECT_THAT(journal, ElementsAre());
}

TEST_F(TrayHandlersTest, QuitLogsRequestsTheEndThenClosesTheWindowEachTime) {
  ready();
  tray.pick(6);
  tray.pick(6);
  // The tray's end request is once-only itself; the handler asks every time.
  EXPECT_THAT(journal, ElementsAre("log onMenuQuit", "request end", "close main web view",  //
                                   "log onMenuQuit", "request end", "close main web view"));
}

TEST_F(TrayHandlersTest, ExitLogsThenClosesTheWindow) {
  onAppExit();
  EXPECT_THAT(journal, ElementsAre("log onAppExit", "close main web view"));
}

TEST_F(TrayHandlersTest, TheWholeRunReadyThenExit) {
  tray.run(onAppReady, onAppExit);
  ASSERT_GE(journal.size(), 4u);
  EXPECT_THAT(std::vector(journal.end() - 4, journal.end()),
              ElementsAre("nav " + kHome, "nav done " + kHome, "log onAppExit", "close main web view"));
}

// A page's window serves the tray's clicks and commands while it is open, so
// handlers run nested inside one another on the same thread.
TEST_F(TrayHandlersTest, HandlersWorkWhenEnteredAgainWhileRunning) {
  ready();
  onNav[kRegistration] = [&] { tray.pick(4); };         // 登录 while the registration page is open
  onNav[kLogin] = [&] { tray.clickDouble(); };          // double-click while the login page is open
  onNav[kHome] = [&] {                                   // while home is open:
    tray.pick(1);                                        //   主界面 again, the same handler nested
    tray.clickLeft();                                    //   the menu
    tray.pick(6);                                        //   退出
  };
  tray.pick(3);
  EXPECT_THAT(journal, ElementsAreArray<std::string>({
                           "nav " + kRegistration,
                           "nav " + kLogin,
                           "nav " + kHome,
                           "nav " + kHome,  // the nested 主界面
                           "nav done " + kHome,
                           "show menu",
                           "log onMenuQuit",
                           "request end",
                           "close main web view",
                           "nav done " + kHome,
                           "nav done " + kLogin,
                           "nav done " + kRegistration,
                       }));
}

}  // namespace
}  // namespace hx
