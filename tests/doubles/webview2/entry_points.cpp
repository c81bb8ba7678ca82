// The two ways a host reaches the runtime, both served by this one DLL: as
// WebView2Loader.dll beside the program, and as the installed runtime's
// EmbeddedBrowserWebView.dll found through the registry. Both journal the
// call with this DLL's own path ("module"), so a test sees which copy was
// reached, and complete the environment later from the caller's loop.
#include <string>
#include <type_traits>

#include "dispatcher.h"
#include "fake_browser.h"
#include "fake_config.h"
#include "platform/win32_utf.h"

namespace hx::fakewv {
namespace {

// GetModuleFileNameW returns the number of characters it wrote, so the resize trims the MAX_PATH
// buffer down to the path itself.
std::string thisModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(thisModule(), path.data(), static_cast<DWORD>(path.size())));
  return toUtf8(path);
}

// Journals the completion and its code before invoking the handler, so this entry comes before
// anything the handler journals. Created is deduced from the last argument, which is why callers
// pass a typed null and not a bare nullptr.
template <class Handler, class Created>
void complete(const char* event, HWND host, Handler* handler, HRESULT code, Created* created) {
  auto entry = journalEvent(event, host);
  entry["errorCode"] = hexCode(code);
  writeJournal(entry);
  handler->Invoke(code, created);
}

HRESULT startEnvironment(JournalEntry entry, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  entry["module"] = thisModulePath();
  const auto loaderFailure = failureAt(FailPoint::kLoader);
  // A loader failure wins over a missing handler: with HX_FAKE_WEBVIEW2_FAIL_LOADER=0x80070005 the
  // call returns that code even for a valid handler. Otherwise a null handler gives E_POINTER.
  const HRESULT result = loaderFailure ? *loaderFailure : handler ? S_OK : E_POINTER;
  entry["result"] = hexCode(result);
  writeJournal(entry);
  // The call is journalled before this early return, so failed calls are recorded too. On failure
  // nothing is scheduled and the handler is never invoked.
  if (result != S_OK) return result;

  // The task runs after this call has returned, so it captures the handler as a ComPtr and not as
  // the raw pointer.
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> keep(handler);
  const bool scheduled = runLaterOnThisThread(
      [keep] {
        // The environment failure point is read when the task runs, not when the call was made.
        if (const auto failure = failureAt(FailPoint::kEnvironment)) {
          complete("EnvironmentCompleted", nullptr, keep.get(), *failure,
                   static_cast<ICoreWebView2Environment*>(nullptr));
          return;
        }
        const auto environment = makeComObject<FakeEnvironment>();
        complete("EnvironmentCompleted", nullptr, keep.get(), S_OK, environment.get());
      },
      completionDelayMs());
  // E_FAIL only when the dispatcher could not schedule the task.
  return scheduled ? S_OK : E_FAIL;
}

}  // namespace

HRESULT FakeEnvironment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept {
  // The checks run in order: a null handler gives E_POINTER before the window is looked at, then a
  // parent that is not a live window gives E_INVALIDARG.
  const HRESULT result = !handler ? E_POINTER : IsWindow(parentWindow) ? S_OK : E_INVALIDARG;
  auto entry = journalCall("CreateCoreWebView2Controller", parentWindow);
  entry["result"] = hexCode(result);
  writeJournal(entry);
  if (result != S_OK) return result;

  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> keep(handler);
  const bool scheduled = runLaterOnThisThread(
      [keep, parentWindow] {
        auto nullController = static_cast<ICoreWebView2Controller*>(nullptr);
        if (const auto failure = failureAt(FailPoint::kController)) {
          complete("ControllerCompleted", parentWindow, keep.get(), *failure, nullController);
          return;
        }
        // The core, and with it the page window, is made only when the task runs, so the host
        // window must still exist at that point.
        ComPtr<FakeCore> core = FakeCore::create(parentWindow);
        if (!core) {  // the host window went away meanwhile
          complete("ControllerCompleted", parentWindow, keep.get(), HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE),
                   nullController);
          return;
        }
        // The controller shares the core; the host reaches the core through get_CoreWebView2.
        const auto controller = makeComObject<FakeController>(core);
        complete("ControllerCompleted", parentWindow, keep.get(), S_OK,
                 static_cast<ICoreWebView2Controller*>(controller.get()));
      },
      completionDelayMs());
  return scheduled ? S_OK : E_FAIL;
}

}  // namespace hx::fakewv

using namespace hx;

extern "C" {

// The loader-style entry. It records its arguments, with the options recorded only as present or
// absent, and leaves the rest to startEnvironment.
HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  auto entry = fakewv::journalCall("CreateCoreWebView2EnvironmentWithOptions");
  entry["browserExecutableFolder"] = fakewv::textOrNull(browserExecutableFolder);
  entry["userDataFolder"] = fakewv::textOrNull(userDataFolder);
  entry["options"] = options != nullptr;
  return fakewv::startEnvironment(std::move(entry), handler);
}

// The installed-runtime entry. checkRunningInstance and runtimeType are only journalled, and the
// environment is made the same way as through the loader entry.
HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  auto entry = fakewv::journalCall("CreateWebViewEnvironmentWithOptionsInternal");
  entry["checkRunningInstance"] = checkRunningInstance != FALSE;
  entry["runtimeType"] = runtimeType;
  entry["userDataFolder"] = fakewv::textOrNull(userDataFolder);
  entry["options"] = environmentOptions != nullptr;
  return fakewv::startEnvironment(std::move(entry), handler);
}

}  // extern "C"

// The exports must have exactly the types the host calls them through.
static_assert(std::is_same_v<decltype(&CreateCoreWebView2EnvironmentWithOptions),
                             CreateCoreWebView2EnvironmentWithOptionsFn>);
static_assert(std::is_same_v<decltype(&CreateWebViewEnvironmentWithOptionsInternal),
                             CreateWebViewEnvironmentWithOptionsInternalFn>);
