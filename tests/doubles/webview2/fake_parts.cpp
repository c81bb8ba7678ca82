// The controller, settings and event-argument objects: thin, they act on the
// FakeCore or only journal what the host told them.
#include <cstring>

#include "fake_browser.h"
#include "fake_config.h"
#include "platform/win32_utf.h"

namespace hx::fakewv {

HRESULT FakeController::put_Bounds(RECT bounds) noexcept {
  auto entry = journalCall("put_Bounds", core_->host());
  // The bounds are journalled as an object, for example {left 0, top 0, right 600, bottom 400}.
  entry["bounds"] = {{"left", bounds.left}, {"top", bounds.top}, {"right", bounds.right}, {"bottom", bounds.bottom}};
  writeJournal(entry);
  if (core_->page()) {
    // The bounds are in the host's client coordinates, so that example gives a 600 by 400 page at
    // the host's top-left corner.
    SetWindowPos(core_->page(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return S_OK;
}

HRESULT FakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept {
  auto entry = journalCall("MoveFocus", core_->host());
  entry["reason"] = static_cast<int>(reason);
  writeJournal(entry);
  // Focus moves only when the page window exists; the call succeeds either way.
  if (core_->page()) SetFocus(core_->page());
  return S_OK;
}

// Only journalled. The page window is a child of the host, so it moves with the host without being
// told.
HRESULT FakeController::NotifyParentWindowPositionChanged() noexcept {
  writeJournal(journalCall("NotifyParentWindowPositionChanged", core_->host()));
  return S_OK;
}

HRESULT FakeController::get_CoreWebView2(ICoreWebView2** coreWebView2) noexcept {
  writeJournal(journalCall("get_CoreWebView2", core_->host()));
  if (!coreWebView2) return E_POINTER;
  *coreWebView2 = core_.get();
  // The AddRef gives the returned pointer a reference of its own, which the caller releases.
  core_->AddRef();
  return S_OK;
}

namespace {

// Shared by both setters. It journals the value and the result. On a configured failure it returns
// that code and leaves the flag as it was; otherwise it writes the flag into the core.
HRESULT putSetting(const char* method, FailPoint failPoint, FakeCore& core, BOOL enabled, bool& setting) {
  auto entry = journalCall(method, core.host());
  entry["value"] = enabled != FALSE;
  const auto failure = failureAt(failPoint);
  entry["result"] = hexCode(failure.value_or(S_OK));
  writeJournal(entry);
  if (failure) return *failure;
  setting = enabled != FALSE;
  if (core.page()) InvalidateRect(core.page(), nullptr, TRUE);  // the page shows its settings
  return S_OK;
}

}  // namespace

HRESULT FakeSettings::put_AreDevToolsEnabled(BOOL enabled) noexcept {
  // The flag is passed by reference, so putSetting writes the core's field directly.
  return putSetting("put_AreDevToolsEnabled", FailPoint::kDevTools, *core_.get(), enabled, core_->devToolsEnabled);
}

HRESULT FakeSettings::put_AreDefaultContextMenusEnabled(BOOL enabled) noexcept {
  return putSetting("put_AreDefaultContextMenusEnabled", FailPoint::kContextMenus, *core_.get(), enabled,
                    core_->contextMenusEnabled);
}

HRESULT FakeWebMessageArgs::TryGetWebMessageAsString(LPWSTR* webMessageAsString) noexcept {
  auto entry = journalCall("TryGetWebMessageAsString", host_);
  entry["text"] = toUtf8(text_);
  writeJournal(entry);
  if (!webMessageAsString) return E_POINTER;
  // The receiver owns the copy and frees it with CoTaskMemFree.
  const size_t bytes = (text_.size() + 1) * sizeof(wchar_t);
  *webMessageAsString = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // On allocation failure the out pointer is left null.
  if (!*webMessageAsString) return E_OUTOFMEMORY;
  // bytes counts the terminator, so the copy ends with it; a five-character message takes 12
  // bytes.
  std::memcpy(*webMessageAsString, text_.c_str(), bytes);
  return S_OK;
}

HRESULT FakePermissionArgs::put_State(COREWEBVIEW2_PERMISSION_STATE state) noexcept {
  // The chosen state is only journalled; it has no other effect.
  auto entry = journalCall("put_State", host_);
  entry["state"] = static_cast<int>(state);
  writeJournal(entry);
  return S_OK;
}

}  // namespace hx::fakewv
