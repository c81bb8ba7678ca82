// The process entry: program initialisation, then the start-up sequence.

#include <cstdio>

#include "app/startup_constants.h"
#include "app/win32_app_tray.h"
#include "app/win32_instance_guard.h"
#include "app/win32_program_init.h"
#include "app/win32_runtime_bootstrap.h"
#include "app/win32_windows_version.h"
#include "app/windows_version.h"
#include "crash/win32_crash_reporter.h"
#include "http/http_server.h"
#include "log/logger.h"
#include "log/rotating_file_writer.h"
#include "platform/process_exit.h"
#include "platform/program_thread.h"
#include "tray/tray_handlers.h"
#include "tray/win32_tray.h"

int main() {
  using namespace hx;
  initialiseProgram();

  // 1-3: the log file. The writer lives as long as the process.
  auto* logFile = new RotatingFileWriter(kLogFileSettings);
  appLog.SetLevel(Level::Debug);
  appLog.SetOutput(logFile);
  // From here on a crash of any thread leaves a fatal record in that log and
  // a minidump beside it, and ends the process.
  if (const Error error = installCrashReporter({.logFilePath = kLogFileSettings.filePath})) {
    std::fprintf(stderr, "the crash reporter cannot be installed: %s\n", error.message().c_str());
    std::fflush(stderr);
  }
  appLog.Info("Starting...");

  // 4: one instance per machine.
  auto instanceListener = InstanceListener::listen(kGuardHost, kGuardPort);
  if (!instanceListener) appLog.Fatal("程序已在运行");

  // 5-7: the version check and, on Windows 7, the runtime installer.
  const auto version = doGetWindowsVersion();
  if (!version) appLog.Fatal("Failed to get Windows version:", version.error());
  appLog.Info("Windows version:", *version);
  if (*version == kBootstrapVersionName) runWebView2Installer();

  // 8: the HTTP service on a thread of its own; nothing waits for it.
  if (!startThread(kHttpServiceThread, [] { doStartHttpServer(kHttpServiceAddress); })) {
    appLog.Info(http::kStartFailure);
  }

  // 9: the tray takes the main thread until the user quits.
  connectTrayHandlers();
  runTray(onAppReady, onAppExit);

  appLog.Info("SysTray...");  // 10
  instanceListener->close();  // 11

  // Threads of the HTTP service, the log clean-up and any browser window
  // still run, and one may be inside the loader or a library's lock: end the
  // process at once rather than through destructors and DLL detach.
  endProcessNow(0);
}
