/*
 * Implements the tray's handlers over one shared context. onAppReady installs the icon, tooltip,
 * click handlers and menu, then opens the home page, which blocks this thread while that window
 * lives. Menu entries navigate or quit; left and right clicks pop the menu up.
 */
#include "tray/tray_handlers.h"

#include <utility>

#include "log/logger.h"

namespace hx {

namespace {

TrayContext& context() {
  // Constructed on first call, so setTrayContext and every handler share this one instance.
  static TrayContext instance;
  return instance;
}

// The pop-up menu, top to bottom; an entry without a title is a separator.
struct MenuEntry {
  std::string_view title;
  std::string_view tooltip;
  void (*handler)();
};

constexpr MenuEntry kMenu[] = {
    {"主界面", "打开主界面", onNavHome},
    {{}, {}, nullptr},
    {"注册", "进行注册", onNavReg},
    {"登录", "使用已经注册的账户名及密码进行登录", onNavLogin},
    {{}, {}, nullptr},
    {"退出", "退出程序", onMenuQuit},
};

void navigate(const std::string& address) {
  // With no navigation callback set, navigating does nothing.
  if (context().doGlobalNav) context().doGlobalNav(address);
}

void closeMainWebView() {
  if (context().closeMainWebView) context().closeMainWebView();
}

void buildMenu(TrayFacility& tray) {
  for (const auto& entry : kMenu) {
    // An empty title makes a separator; that entry's null handler is never used.
    if (entry.title.empty()) {
      tray.addSeparator();
    } else {
      tray.addMenuItem(entry.title, entry.tooltip).setClickHandler(entry.handler);
    }
  }
}

}  // namespace

void setTrayContext(TrayContext newContext) { context() = std::move(newContext); }

void onAppReady() {
  // Dereferenced unchecked: setTrayContext must have set a non-null tray before this runs.
  TrayFacility& tray = *context().tray;
  tray.setIcon(context().iconFile);
  tray.setTooltip(kTrayTooltip);
  tray.setLeftClickHandler(onClickTray);
  tray.setDoubleClickHandler(onClickDoubleTray);
  tray.setRightClickHandler(onClickRightTray);
  buildMenu(tray);
  // The first browser window lives on this thread until the user closes it.
  navigate(context().pages.home);
}

void onAppExit() {
  appLog.Info("onAppExit");
  closeMainWebView();
}

void onClickTray(TrayMenu* menu) {
  // The error from showMenu is dropped, so a pointer that cannot be read just shows no menu.
  if (menu) (void)menu->showMenu();
}

void onClickDoubleTray(TrayMenu*) { navigate(context().pages.home); }

void onClickRightTray(TrayMenu* menu) {
  if (menu) (void)menu->showMenu();
}

void onNavHome() { navigate(context().pages.home); }

void onNavReg() { navigate(context().pages.registration); }

void onNavLogin() { navigate(context().pages.login); }

void onMenuQuit() {
  appLog.Info("onMenuQuit");
  context().tray->requestEnd();
  closeMainWebView();
}

}  // namespace hx
