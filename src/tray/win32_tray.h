#pragma once
// The Win32 notification-area facility: a hidden top-level window on the
// thread that runs the tray, the icon it owns in the notification area, the
// pop-up menu, and that thread's message loop.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/win32_handles.h"
#include "tray/click_sequence.h"
#include "tray/menu_table.h"
#include "tray/ready_gate.h"
#include "tray/tray_facility.h"
#include "tray/win32_notify_icon.h"

namespace hx {

class Win32Tray final : public TrayFacility, private TrayMenu {
 public:
  // Private messages of the tray's window.
  enum Message : UINT {
    kIconCallback = WM_APP,  // the icon's mouse events, the event in lParam
  };
  static constexpr UINT kIconId = 1;
  static constexpr UINT_PTR kDoubleClickTimer = 1;  // a left release waiting for a double-click
  static constexpr const wchar_t* kWindowClass = L"HexizhouTrayWindow";
  static constexpr const wchar_t* kWindowTitle = L"hexizhou tray";

  Win32Tray();
  ~Win32Tray() override;
  Win32Tray(const Win32Tray&) = delete;
  Win32Tray& operator=(const Win32Tray&) = delete;

  void run(std::function<void()> onReady, std::function<void()> onExit) override;
  void setIcon(std::span<const unsigned char> iconFile) override;
  void setTooltip(std::string_view text) override;
  void setLeftClickHandler(TrayClickHandler handler) override;
  void setDoubleClickHandler(TrayClickHandler handler) override;
  void setRightClickHandler(TrayClickHandler handler) override;
  TrayMenuItem& addMenuItem(std::string_view title, std::string_view tooltip) override;
  void addSeparator() override;
  void requestEnd() override;

  // The hidden window while it exists, else null.
  HWND window() const { return window_.load(); }

 private:
  [[nodiscard]] Error showMenu() override;

  [[nodiscard]] bool createWindowAndMenu();
  void runMessageLoop();

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void onIconCallback(UINT mouseEvent);
  void onDoubleClickTimeOver();
  void takeClickStep(ClickStep step);
  ClickHandlersSet handlersSet();
  TrayClickHandler handlerFor(ClickAction action);
  void onCommand(std::uint32_t id);
  void onTaskbarCreated();
  void onDestroy();
  void onEndSession(bool ending);
  void callExitHandler();

  const UINT taskbarCreated_;
  NotifyIcon icon_{kIconId, kIconCallback};
  MenuTable table_;

  std::mutex menuMutex_;  // one append at a time, so identifiers follow menu order
  UniqueMenu menu_;

  std::mutex handlersMutex_;
  TrayClickHandler left_, double_, right_;
  ClickSequence clicks_;  // the tray's thread only

  UniqueWindow ownedWindow_;  // the tray's thread only
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> endRequested_{false};
  bool running_ = false;     // window and menu made; the tray's thread only
  bool quitPosted_ = false;  // the tray's thread only
  std::function<void()> onExit_;
  std::shared_ptr<ReadyGate> readyGate_;
};

// The process's one tray; it lives as long as the process.
Win32Tray& systemTray();

// Runs the process's tray on the calling thread until a quit ends it.
void runTray(std::function<void()> onReady, std::function<void()> onExit);

}  // namespace hx
