// A test-only entry that opens browser windows through doGlobalNav the way
// the tray does, so the end-to-end suites can drive the window host without
// the tray. Never shipped.
//
//   window_probe.exe [--log] [--unset NAME | --set NAME=VALUE]... STEP...
//
// Steps run in order on the main thread:
//   nav ADDRESS          doGlobalNav(ADDRESS) now; the next step runs when it returns
//   spawn nav ADDRESS    doGlobalNav(ADDRESS) on a new COM single-threaded thread
//   at MS nav ADDRESS    doGlobalNav(ADDRESS) from a timer on the main thread, MS
//                        milliseconds from now: it runs inside whichever wait or
//                        loop serves the thread then (like a tray click)
//   at MS quit CODE      PostQuitMessage(CODE) from such a timer (like the tray's quit)
//   at MS close          mainWebView's requestClose from another thread, MS from now
//   at MS inspect        print the "webview" windows as seen from inside this
//                        process (window_facts.h), from a timer on the main thread
//   close                mainWebView's requestClose, now, from another thread
//   loop                 a plain message loop until WM_QUIT (the tray's loop)
// --log writes the log records to ./hexizhou.log, as the program does.
// Progress goes to standard output, one line each: "nav-begin ADDRESS",
// "nav-end ADDRESS", "loop-end CODE", "windows [...]", "done".

#include <objbase.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/navigation.h"
#include "browser/win32_window_icon.h"
#include "log/logger.h"
#include "platform/win32_utf.h"
#include "window_facts.h"

namespace {

std::mutex outputMutex;

void say(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

class LogFile final : public hx::Writer {
 public:
  hx::WriteResult Write(std::string_view record) override {
    FILE* file = _wfopen(L"hexizhou.log", L"ab");
    if (!file) return {0, hx::Error("cannot open hexizhou.log")};
    const std::size_t written = std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
    return {written, {}};
  }
};

void navigate(const std::string& address) {
  say("nav-begin " + address);
  hx::doGlobalNav(address);
  say("nav-end " + address);
}

void closeFromAnotherThread(int delayMs) {
  std::thread([delayMs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // Said first: the window may be gone before this thread speaks again.
    say("close-requested");
    if (auto window = hx::mainWebView.load()) window->requestClose();
  }).detach();
}

// Thread timers of the main thread and what each does when it fires.
std::map<UINT_PTR, std::string> timerNavigations;
std::map<UINT_PTR, int> timerQuits;
std::map<UINT_PTR, bool> timerInspections;

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (auto quit = timerQuits.find(id); quit != timerQuits.end()) {
    say("quit " + std::to_string(quit->second));
    PostQuitMessage(quit->second);
    return;
  }
  if (timerInspections.contains(id)) {
    say("windows " + hx::probe::describeWindowsOfClass(L"webview"));
    return;
  }
  if (auto nav = timerNavigations.find(id); nav != timerNavigations.end()) navigate(nav->second);
}

int runLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  say("loop-end " + std::to_string(msg.wParam));
  return static_cast<int>(msg.wParam);
}

[[noreturn]] void usage(const std::string& problem) {
  std::fprintf(stderr, "window_probe: %s\n", problem.c_str());
  std::exit(64);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(hx::toUtf8(argv[i]));

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (const hx::Error error = hx::lookUpUser32Functions()) usage(error.message());
  static LogFile logFile;

  std::vector<std::thread> spawned;
  std::size_t i = 0;
  auto next = [&]() -> const std::string& {
    if (i >= args.size()) usage("a step is incomplete");
    return args[i++];
  };
  while (i < args.size()) {
    const std::string step = next();
    if (step == "--log") {
      hx::appLog.SetLevel(hx::Level::Debug);
      hx::appLog.SetOutput(&logFile);
    } else if (step == "--unset") {
      SetEnvironmentVariableW(hx::toWide(next()).c_str(), nullptr);
    } else if (step == "--set") {
      const std::string assignment = next();
      const auto equals = assignment.find('=');
      SetEnvironmentVariableW(hx::toWide(assignment.substr(0, equals)).c_str(),
                              hx::toWide(assignment.substr(equals + 1)).c_str());
    } else if (step == "nav") {
      navigate(next());
    } else if (step == "spawn") {
      if (next() != "nav") usage("spawn takes nav ADDRESS");
      spawned.emplace_back([address = next()] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        navigate(address);
      });
    } else if (step == "at") {
      const int delayMs = std::stoi(next());
      const std::string what = next();
      if (what == "close") {
        closeFromAnotherThread(delayMs);
        continue;
      }
      const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(delayMs), &onTimer);
      if (what == "nav") {
        timerNavigations[id] = next();
      } else if (what == "inspect") {
        timerInspections[id] = true;
      } else if (what == "quit") {
        timerQuits[id] = std::stoi(next());
      } else {
        usage("unknown timed step " + what);
      }
    } else if (step == "close") {
      closeFromAnotherThread(0);
    } else if (step == "loop") {
      runLoop();
    } else {
      usage("unknown step " + step);
    }
  }
  for (auto& thread : spawned) thread.join();
  say("done");
  // Like the program: no clean-up of windows or threads left behind.
  std::_Exit(0);
}
