#include "page_window.h"

#include <memory>
#include <string>

#include "dispatcher.h"
#include "fake_browser.h"
#include "protocol.h"

namespace hx::fakewv {
namespace {

// Posted to itself: the request copied out of WM_COPYDATA, raised from the
// host thread's loop.
constexpr UINT kRaiseRequest = WM_APP + 2;

// Null before WM_NCCREATE stores the core, and null again once WM_NCDESTROY has cleared it.
FakeCore* coreOf(HWND page) { return reinterpret_cast<FakeCore*>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

void paint(HWND page, const FakeCore& core) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(page, &ps);
  RECT area;
  GetClientRect(page, &area);
  // Each GDI object made during a paint is deleted before the paint returns, so repeated repaints
  // do not use up handles.
  HBRUSH background = CreateSolidBrush(RGB(0xF4, 0xF1, 0xE4));
  FillRect(dc, &area, background);
  DeleteObject(background);
  SetBkMode(dc, TRANSPARENT);

  HFONT big = CreateFontW(-36, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
  // The previous font is kept so it can be selected back before big is deleted, because a font
  // still selected into a DC must not be deleted.
  HGDIOBJ old = SelectObject(dc, big);
  SetTextColor(dc, RGB(0x1F, 0x4E, 0x3D));
  RECT text = {area.left + 24, area.top + 24, area.right - 24, area.bottom - 24};
  const std::wstring address = core.address().empty() ? L"(no address yet)" : core.address();
  DrawTextW(dc, address.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(big);

  const std::wstring status = std::wstring(L"stand-in WebView2 | context menu ") +
                              (core.contextMenusEnabled ? L"on" : L"off") + L" | dev tools " +
                              (core.devToolsEnabled ? L"on" : L"off");
  // A band at the bottom of the client area: with a client 300 pixels high it spans y 272 to 296.
  RECT line = {area.left + 8, area.bottom - 28, area.right - 8, area.bottom - 4};
  SetTextColor(dc, RGB(0x55, 0x55, 0x55));
  DrawTextW(dc, status.c_str(), -1, &line, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  EndPaint(page, &ps);
}

void journalUiEvent(const FakeCore& core, const char* event, const char* key, bool value) {
  auto entry = journalEvent(event, core.host());
  entry[key] = value;
  writeJournal(entry);
}

LRESULT acceptRequest(HWND page, const COPYDATASTRUCT& data) {
  // Any other dwData returns FALSE, which fakewv-send reports as a refused request (exit status
  // 3).
  if (data.dwData != kRaiseWebMessage && data.dwData != kRaisePermissionRequest) return FALSE;
  // cbData counts bytes, so dividing by sizeof(wchar_t) gives characters and an odd trailing byte
  // is dropped. The copy is needed because lpData is only valid while WM_COPYDATA is being
  // handled.
  auto text = std::make_unique<std::wstring>(static_cast<const wchar_t*>(data.lpData),
                                             data.cbData / sizeof(wchar_t));
  // If posting fails, the unique_ptr still owns the copy and frees it on return.
  if (!PostMessageW(page, kRaiseRequest, data.dwData, reinterpret_cast<LPARAM>(text.get()))) return FALSE;
  text.release();  // freed when the posted request is handled
  return TRUE;
}

void raiseRequest(FakeCore& core, WPARAM request, LPARAM text) {
  // Takes back ownership of the copy released in acceptRequest, so it is freed when this returns,
  // even if a raise throws.
  std::unique_ptr<std::wstring> owned(reinterpret_cast<std::wstring*>(text));
  if (request == kRaiseWebMessage) core.raiseWebMessage(*owned);
  if (request == kRaisePermissionRequest) core.raisePermissionRequest(*owned);
}

bool isDevToolsKey(WPARAM key) {
  // The high bit of GetKeyState means the key was down when this message was generated.
  const bool ctrlShift = (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000);
  return key == VK_F12 || (ctrlShift && (key == 'I' || key == 'J'));
}

LRESULT CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // lpCreateParams is the core given to CreateWindowExW in createPageWindow; this AddRef is
    // balanced by the Release on WM_NCDESTROY.
    auto* core = static_cast<FakeCore*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    core->AddRef();
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(core));
  }
  FakeCore* core = coreOf(page);
  // Messages that arrive before WM_NCCREATE, or after WM_NCDESTROY, get default handling.
  if (!core) return DefWindowProcW(page, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      paint(page, *core);
      return 0;
    case WM_COPYDATA:
      return acceptRequest(page, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case kRaiseRequest:
      raiseRequest(*core, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:  // a click into a page focuses it, as in a browser
      SetFocus(page);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      journalUiEvent(*core, "PageFocus", "focused", message == WM_SETFOCUS);
      return 0;
    case WM_CONTEXTMENU:  // journalled instead of shown: a menu would block the test
      journalUiEvent(*core, "ContextMenuRequested", "menuShown", core->contextMenusEnabled);
      return 0;
    case WM_KEYDOWN:
      // The key is journalled whether or not dev tools are enabled; "opened" records the flag, and
      // the key still reaches DefWindowProcW.
      if (isDevToolsKey(wParam)) journalUiEvent(*core, "DevToolsRequested", "opened", core->devToolsEnabled);
      return DefWindowProcW(page, message, wParam, lParam);
    case WM_NCDESTROY:
      // Cleared before Release, so any message that comes later finds no core instead of a
      // released one.
      SetWindowLongPtrW(page, GWLP_USERDATA, 0);
      core->pageDestroyed();
      core->Release();
      return DefWindowProcW(page, message, wParam, lParam);
  }
  return DefWindowProcW(page, message, wParam, lParam);
}

}  // namespace

// The core goes in as lpParam, which pageProc picks up on WM_NCCREATE; a failed CreateWindowExW
// returns null to the caller.
HWND createPageWindow(HWND host, FakeCore* core) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = pageProc;
  windowClass.hInstance = thisModule();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kPageWindowClass;
  RegisterClassExW(&windowClass);  // fails harmlessly once registered
  // Empty until the host sets the bounds, as the real controller starts.
  return CreateWindowExW(0, kPageWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, host,
                         nullptr, thisModule(), core);
}

}  // namespace hx::fakewv
