/*
 * Gives the tray handlers the process's tray, the compiled-in icon, the home, registration and
 * login addresses, and callbacks that navigate and close the browser windows.
 */
#include "app/win32_app_tray.h"

#include "browser/navigation.h"
#include "icon_bytes.h"
#include "tray/tray_handlers.h"
#include "tray/win32_tray.h"

namespace hx {

void connectTrayHandlers() {
  setTrayContext({
      .tray = &systemTray(),
      .iconFile = iconBytes,
      .pages = {homeAddress(), registrationAddress(), loginAddress()},
      .doGlobalNav = [](const std::string& address) { doGlobalNav(address); },
      .closeMainWebView = [] { closeBrowserWindows(); },
  });
}

}  // namespace hx
