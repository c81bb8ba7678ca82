#pragma once
// The tray's one icon in the notification area, with its current image and
// tooltip. The image and tooltip are set from any thread while the tray's
// thread adds and removes the icon, so one lock guards the icon data and
// each call to the shell made with it.

#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <string>
#include <string_view>

#include "platform/win32_handles.h"

namespace hx {

class NotifyIcon {
 public:
  NotifyIcon(UINT id, UINT callbackMessage) : id_(id), callbackMessage_(callbackMessage) {}
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  void attach(HWND window);

  // Shows the icon with its current image, tooltip and callback message.
  // When the shell still has it (it announces a new taskbar on more than a
  // restart) the icon is brought up to date instead. Reports a failure.
  [[nodiscard]] bool add();
  void remove();

  // Kept for the next add; applied at once while the icon is shown.
  void setImage(UniqueIcon image);
  void setTooltip(std::wstring_view text);

 private:
  NOTIFYICONDATAW data(UINT flags) const;

  const UINT id_;
  const UINT callbackMessage_;
  mutable std::mutex mutex_;
  HWND window_ = nullptr;
  UniqueIcon image_;
  std::wstring tooltip_;  // already cut to what the shell keeps
  bool shown_ = false;
};

}  // namespace hx
