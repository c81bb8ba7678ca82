// doGlobalNav over real browser windows.

#include "browser/navigation.h"
#include "browser/win32_browser_window.h"

namespace hx {

namespace {

// Gives navigateWith real windows: each make call creates a BrowserWindow from the parameters it
// is given.
class BrowserWindowMaker final : public WindowMaker {
 public:
  std::shared_ptr<PageWindow> make(const WindowParams& params) override { return BrowserWindow::create(params); }
};

}  // namespace

void doGlobalNav(std::string_view address) {
  // The maker lives only for the length of this call.
  BrowserWindowMaker maker;
  navigateWith(maker, address);
}

}  // namespace hx
