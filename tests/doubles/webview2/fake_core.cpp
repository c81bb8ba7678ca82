/*
 * Implements the core browser object. Each method first journals the call, tagged with the host
 * window. It then updates the address, the subscriptions or the script ids, and hands any
 * completion handler to the thread's dispatcher so that the handler runs from the loop. create
 * builds the core and its page window together and returns null if the window cannot be made. The
 * raise methods, called by the page window, journal the event and then invoke every subscribed
 * handler with a fresh args object.
 */
#include <string>

#include "dispatcher.h"
#include "fake_browser.h"
#include "fake_config.h"
#include "page_window.h"
#include "platform/win32_utf.h"

namespace hx::fakewv {
namespace {

// Completion handlers are invoked later from the thread's loop, never from
// inside the call that was given them, as the real runtime does.
template <class Handler>
void completeLater(Handler* handler, HRESULT code, std::wstring result) {
  // A null handler is allowed; there is simply nothing to complete.
  if (!handler) return;
  ComPtr<Handler> keep(handler);
  // The delay is always 0, whatever HX_FAKE_WEBVIEW2_DELAY_MS holds. result is captured by value
  // so the text outlives this call.
  runLaterOnThisThread([keep, code, result] { keep->Invoke(code, result.c_str()); }, 0);
}

template <class Handler, class Subscriptions>
HRESULT subscribe(Subscriptions& subscriptions, std::int64_t& nextToken, Handler* handler,
                  EventRegistrationToken* token) {
  // A rejected subscription leaves the counter untouched, so tokens stay consecutive.
  if (!handler || !token) return E_INVALIDARG;
  token->value = nextToken++;
  subscriptions.emplace_back(token->value, ComPtr<Handler>(handler));
  return S_OK;
}

}  // namespace

ComPtr<FakeCore> FakeCore::create(HWND host) {
  auto core = ComPtr<FakeCore>::adopt(new FakeCore(host));  // private constructor
  core->page_ = createPageWindow(host, core.get());
  // Without a page window no core is returned, and the controller task reports an invalid window
  // handle.
  if (!core->page_) return {};
  return core;
}

HRESULT FakeCore::get_Settings(ICoreWebView2Settings** settings) noexcept {
  auto entry = journalCall("get_Settings", host_);
  const auto failure = failureAt(FailPoint::kSettings);
  // The journal records the configured result, even when the call then fails because the out
  // pointer is null.
  entry["result"] = hexCode(failure.value_or(S_OK));
  writeJournal(entry);
  if (!settings) return E_POINTER;
  *settings = nullptr;
  // The out pointer is cleared before the failure return, so a failing call leaves the caller
  // holding null.
  if (failure) return *failure;
  *settings = new FakeSettings(this);  // its first reference is the caller's
  return S_OK;
}

HRESULT FakeCore::Navigate(LPCWSTR uri) noexcept {
  auto entry = journalCall("Navigate", host_);
  entry["uri"] = textOrNull(uri);
  writeJournal(entry);
  if (!uri) return E_INVALIDARG;
  // The address is kept even when there is no page window to show it.
  address_ = uri;
  if (page_) {
    SetWindowTextW(page_, uri);  // lets an outside tool read the address
    // Repaints so the page draws the new address.
    InvalidateRect(page_, nullptr, TRUE);
  }
  return S_OK;
}

HRESULT FakeCore::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) noexcept {
  auto entry = journalCall("AddScriptToExecuteOnDocumentCreated", host_);
  entry["script"] = textOrNull(javaScript);
  entry["handler"] = handler != nullptr;
  writeJournal(entry);
  if (!javaScript) return E_INVALIDARG;
  // The id advances even when there is no handler; the first script gets the id 1.
  completeLater(handler, S_OK, std::to_wstring(nextScriptId_++));
  return S_OK;
}

HRESULT FakeCore::ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) noexcept {
  auto entry = journalCall("ExecuteScript", host_);
  entry["script"] = textOrNull(javaScript);
  entry["handler"] = handler != nullptr;
  writeJournal(entry);
  if (!javaScript) return E_INVALIDARG;
  // Completes with the JSON text null, the result of a script that yields nothing.
  completeLater(handler, S_OK, L"null");
  return S_OK;
}

HRESULT FakeCore::PostWebMessageAsString(LPCWSTR webMessageAsString) noexcept {
  auto entry = journalCall("PostWebMessageAsString", host_);
  entry["text"] = textOrNull(webMessageAsString);
  writeJournal(entry);
  // The message is only journalled; nothing is delivered to the page.
  return webMessageAsString ? S_OK : E_INVALIDARG;
}

HRESULT FakeCore::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                         EventRegistrationToken* token) noexcept {
  // Subscribes first so the journal entry can carry the result.
  const HRESULT result = subscribe(webMessageHandlers_, nextToken_, handler, token);
  auto entry = journalCall("add_WebMessageReceived", host_);
  entry["result"] = hexCode(result);
  writeJournal(entry);
  return result;
}

HRESULT FakeCore::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                          EventRegistrationToken* token) noexcept {
  const HRESULT result = subscribe(permissionHandlers_, nextToken_, handler, token);
  auto entry = journalCall("add_PermissionRequested", host_);
  entry["result"] = hexCode(result);
  writeJournal(entry);
  return result;
}

void FakeCore::raiseWebMessage(const std::wstring& text) {
  auto entry = journalEvent("WebMessageReceived", host_);
  entry["text"] = toUtf8(text);
  // Counts the subscriptions at the moment of the event, before any handler runs.
  entry["handlers"] = webMessageHandlers_.size();
  writeJournal(entry);
  const auto args = makeComObject<FakeWebMessageArgs>(host_, text);
  // A copy: a handler may subscribe or unsubscribe while it runs.
  const auto handlers = webMessageHandlers_;
  // Keeps this core alive until every handler has run, even if a handler drops the host's
  // references to it.
  ComPtr<FakeCore> self(this);
  // All handlers share one args object, and each receives this core as the sender.
  for (const auto& [token, handler] : handlers) handler->Invoke(this, args.get());
}

void FakeCore::raisePermissionRequest(const std::wstring& uri) {
  auto entry = journalEvent("PermissionRequested", host_);
  entry["uri"] = toUtf8(uri);
  entry["handlers"] = permissionHandlers_.size();
  writeJournal(entry);
  const auto args = makeComObject<FakePermissionArgs>(host_);
  // Copied for the same reason as in raiseWebMessage.
  const auto handlers = permissionHandlers_;
  ComPtr<FakeCore> self(this);
  for (const auto& [token, handler] : handlers) handler->Invoke(this, args.get());
}

}  // namespace hx::fakewv
