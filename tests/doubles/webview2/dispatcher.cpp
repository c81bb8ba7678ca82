#include "dispatcher.h"

#include <map>
#include <memory>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hx::fakewv {
namespace {

constexpr wchar_t kDispatcherClass[] = L"HxFakeWebView2Dispatcher";
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

// Per thread: the dispatcher window and the tasks waiting for their timer.
// Plain thread_local values without destructors: the window goes with its
// thread, and the DLL is never unloaded while the host runs.
thread_local HWND tDispatcher = nullptr;
thread_local std::map<UINT_PTR, Task>* tTimedTasks = nullptr;
thread_local UINT_PTR tNextTimerId = 1;

void runTask(Task& task) noexcept {
  try {
    task();
  } catch (...) {
  }
}

LRESULT CALLBACK dispatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunTask) {
    std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
    runTask(*task);
    return 0;
  }
  if (message == WM_TIMER && tTimedTasks) {
    KillTimer(window, wParam);
    auto node = tTimedTasks->extract(wParam);
    if (!node.empty()) runTask(node.mapped());
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND dispatcherWindow() {
  if (tDispatcher && IsWindow(tDispatcher)) return tDispatcher;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = dispatcherProc;
  windowClass.hInstance = thisModule();
  windowClass.lpszClassName = kDispatcherClass;
  RegisterClassExW(&windowClass);  // fails harmlessly once registered
  // Message-only: it only needs to receive posted messages and timers.
  tDispatcher = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), nullptr);
  if (!tTimedTasks) tTimedTasks = new std::map<UINT_PTR, Task>;
  return tDispatcher;
}

}  // namespace

HINSTANCE thisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

bool runLaterOnThisThread(Task task, DWORD delayMs) {
  const HWND window = dispatcherWindow();
  if (!window) return false;
  if (delayMs == 0) {
    auto posted = std::make_unique<Task>(std::move(task));
    if (!PostMessageW(window, kRunTask, 0, reinterpret_cast<LPARAM>(posted.get()))) return false;
    posted.release();  // the dispatcher frees it
    return true;
  }
  const UINT_PTR id = tNextTimerId++;
  (*tTimedTasks)[id] = std::move(task);
  if (!SetTimer(window, id, delayMs, nullptr)) {
    tTimedTasks->erase(id);
    return false;
  }
  return true;
}

}  // namespace hx::fakewv
