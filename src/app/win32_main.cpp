// The process entry: program initialisation, then the start-up sequence.

#include <cstdlib>

#include "app/startup_constants.h"
#include "app/win32_instance_guard.h"
#include "app/win32_program_init.h"
#include "app/win32_runtime_bootstrap.h"
#include "app/win32_windows_version.h"
#include "app/windows_version.h"
#include "log/logger.h"
#include "log/rotating_file_writer.h"

namespace {

// Step 8. The loopback HTTP service is not part of the program yet.
void startHttpServicePlaceholder() {}

// Step 9. The tray is not part of the program yet: its run returns at once.
void runTrayPlaceholder() {}

}  // namespace

int main() {
  using namespace hx;
  initialiseProgram();

  // 1-3: the log file. The writer lives as long as the process.
  auto* logFile = new RotatingFileWriter(kLogFileSettings);
  appLog.SetLevel(Level::Debug);
  appLog.SetOutput(logFile);
  appLog.Info("Starting...");

  // 4: one instance per machine.
  auto instanceListener = InstanceListener::listen(kGuardHost, kGuardPort);
  if (!instanceListener) appLog.Fatal("程序已在运行");

  // 5-7: the version check and, on Windows 7, the runtime installer.
  const auto version = doGetWindowsVersion();
  if (!version) appLog.Fatal("Failed to get Windows version:", version.error());
  appLog.Info("Windows version:", *version);
  if (*version == kBootstrapVersionName) runWebView2Installer();

  startHttpServicePlaceholder();  // 8
  runTrayPlaceholder();           // 9

  appLog.Info("SysTray...");  // 10
  instanceListener->close();  // 11

  // Threads of the HTTP service, the log clean-up and any browser window
  // still run: end the process without the static destructors they could race.
  std::_Exit(0);
}
