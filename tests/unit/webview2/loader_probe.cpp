// webview2_loader_probe: a minimal host for the loader tests. Copied into a
// folder of the test's making (with or without a WebView2Loader.dll beside
// it), it starts the environment the way the browser window does and
// reports, one key=value a line, to the file named by its first argument:
//   reached=0|1 result=0x... [error=...]       what the loader call gave
//   completed=0x... environment=0|1 sameThread=0|1   the completion, if any
// Arguments: REPORT-FILE USER-DATA-FOLDER [flat]; "flat" uses the HRESULT-only
// form of the loader.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32_utf.h"
#include "webview2/win32_webview2_loader.h"

namespace {

struct Completion {
  bool done = false;
  HRESULT code = E_PENDING;
  bool environment = false;
  bool sameThread = false;
};

class EnvironmentCompleted final : public hx::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
 public:
  explicit EnvironmentCompleted(Completion& completion) : completion_(completion) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
    if (iid == IID_IUnknown || iid == hx::IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the probe's stack for the whole run.
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 2; }
  ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, hx::ICoreWebView2Environment* created) noexcept override {
    completion_ = {true, errorCode, created != nullptr, GetCurrentThreadId() == thread_};
    return S_OK;
  }

 private:
  Completion& completion_;
  DWORD thread_ = GetCurrentThreadId();
};

// Serves the thread's messages until the completion arrives or 10 s pass.
void waitForCompletion(const Completion& completion) {
  SetTimer(nullptr, 0, 10000, nullptr);
  MSG message;
  while (!completion.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && !message.hwnd) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 64;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  FILE* report = _wfopen(argv[1], L"w");
  if (!report) return 65;

  Completion completion;
  EnvironmentCompleted handler(completion);
  const bool flat = argc > 3 && std::wcscmp(argv[3], L"flat") == 0;
  HRESULT result = S_OK;
  bool reached = true;
  if (flat) {
    result = hx::createWebView2Environment(argv[2], &handler);
  } else if (auto started = hx::startWebView2Environment(argv[2], &handler)) {
    result = *started;
  } else {
    reached = false;
    std::fprintf(report, "error=%s\n", started.error().message().c_str());
  }
  std::fprintf(report, "reached=%d\nresult=0x%08lx\n", reached ? 1 : 0, static_cast<unsigned long>(result));
  if (reached && result == S_OK) {
    waitForCompletion(completion);
    if (completion.done) {
      std::fprintf(report, "completed=0x%08lx\nenvironment=%d\nsameThread=%d\n",
                   static_cast<unsigned long>(completion.code), completion.environment ? 1 : 0,
                   completion.sameThread ? 1 : 0);
    }
  }
  std::fclose(report);
  return 0;
}
