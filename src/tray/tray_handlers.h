#pragma once
// The program's tray handlers: what the icon, its clicks and its menu do.
// They reach the tray, the browser windows and the icon through one context
// set before the tray runs, so that they stay free of any window system.
//
// Every handler may be entered again while an earlier one, the same one
// included, is still running further down the same thread: opening a page
// runs the new window's loop inside the handler, and that loop serves the
// tray's clicks and commands.

#include <functional>
#include <span>
#include <string>

#include "tray/tray_facility.h"

namespace hx {

struct TrayPages {
  std::string home;
  std::string registration;
  std::string login;
};

struct TrayContext {
  TrayFacility* tray = nullptr;
  std::span<const unsigned char> iconFile;
  TrayPages pages;
  // Opens a page in a new browser window, replacing the current one, and
  // returns when that window has ended, or at once when called inside the
  // loop of a window that an earlier call still runs (doGlobalNav).
  std::function<void(const std::string& address)> doGlobalNav;
  // Asks the browser window made last, if there is one, to close
  // (requestClose on mainWebView), and with it any window still starting,
  // which is not mainWebView yet; returns at once.
  std::function<void()> closeMainWebView;
};

// Set once, before the tray runs; the handlers only read it afterwards.
void setTrayContext(TrayContext context);

inline constexpr std::string_view kTrayTooltip = "禾溪舟APP";

void onAppReady();
void onAppExit();
void onClickTray(TrayMenu* menu);
void onClickDoubleTray(TrayMenu* menu);
void onClickRightTray(TrayMenu* menu);
void onNavHome();
void onNavReg();
void onNavLogin();
void onMenuQuit();

}  // namespace hx
