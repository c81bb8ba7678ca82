/*
 * Keeps the icon's window, image and tooltip under one mutex and builds fresh shell data from them
 * for each shell call. add picks flags from what is set and falls back to modifying an icon the
 * shell still has. The setters store first and call the shell only while shown.
 */
#include "tray/win32_notify_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "tray/tooltip_text.h"
#include "tray/win32_tray_report.h"

namespace hx {

// A tooltip of 127 units plus its null fills szTip exactly, so the copy in data cannot overflow.
static_assert(sizeof(NOTIFYICONDATAW{}.szTip) / sizeof(wchar_t) == kTooltipMaxUnits + 1);

void NotifyIcon::attach(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
}

// The classic notification version: the mouse event arrives in lParam.
NOTIFYICONDATAW NotifyIcon::data(UINT flags) const {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof(d);
  d.hWnd = window_;
  d.uID = id_;
  d.uFlags = flags;
  d.uCallbackMessage = callbackMessage_;
  d.hIcon = image_.get();
  // szTip was zeroed by the value-initialisation, so the copied text keeps its terminating null.
  std::copy(tooltip_.begin(), tooltip_.end(), d.szTip);
  return d;
}

bool NotifyIcon::add() {
  std::lock_guard lock(mutex_);
  UINT flags = NIF_MESSAGE;
  if (image_) flags |= NIF_ICON;
  if (!tooltip_.empty()) flags |= NIF_TIP;
  NOTIFYICONDATAW d = data(flags);
  if (!Shell_NotifyIconW(NIM_ADD, &d)) {
    // The add's error is saved for the report because the modify call overwrites the last error.
    const DWORD addError = GetLastError();
    if (!Shell_NotifyIconW(NIM_MODIFY, &d)) {
      shown_ = false;
      reportTrayFailure("the notification-area icon cannot be added", addError);
      return false;
    }
  }
  shown_ = true;
  return true;
}

void NotifyIcon::remove() {
  std::lock_guard lock(mutex_);
  // Nothing to delete when the icon was never shown or its add failed.
  if (!shown_) return;
  NOTIFYICONDATAW d = data(0);
  if (!Shell_NotifyIconW(NIM_DELETE, &d)) reportTrayFailure("the notification-area icon cannot be removed", GetLastError());
  shown_ = false;
}

void NotifyIcon::setImage(UniqueIcon image) {
  std::lock_guard lock(mutex_);
  // The old image is destroyed only after the shell has taken the new one.
  UniqueIcon old = std::exchange(image_, std::move(image));
  if (!shown_) return;
  NOTIFYICONDATAW d = data(NIF_ICON);
  if (!Shell_NotifyIconW(NIM_MODIFY, &d)) reportTrayFailure("the icon image cannot be set", GetLastError());
}

void NotifyIcon::setTooltip(std::wstring_view text) {
  std::lock_guard lock(mutex_);
  tooltip_.assign(text.substr(0, tooltipLength(text)));
  if (!shown_) return;
  NOTIFYICONDATAW d = data(NIF_TIP);
  if (!Shell_NotifyIconW(NIM_MODIFY, &d)) reportTrayFailure("the tooltip cannot be set", GetLastError());
}

}  // namespace hx
