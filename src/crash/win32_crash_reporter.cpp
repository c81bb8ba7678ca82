// The crash reporter. The design, in short (README.md says more):
//
// * The filter (SetUnhandledExceptionFilter) runs on the thread that
//   crashed, on whatever stack it has left, possibly with a lock held. So it
//   does nothing there but hand the exception to the reporter thread,
//   started at installation, wait for it as long as it makes progress (a
//   slow machine may take long over the dump; a stuck report must not keep
//   the process) and end the process with the exception code. It never returns, so no debugger is
//   started and no thread of the process lives on.
// * The reporter thread writes the fatal record first (the part support
//   reads; it names the dump), then the minidump, then removes old dumps.
//   The record is made in buffers reserved at installation, because the
//   crashed thread may hold the heap's lock; it goes through the logger
//   unless the logger's lock stays taken (the crash may have happened while
//   a record was written), and then straight to the end of the log file.
// * A second crash while one is reported waits for the process to end; a
//   crash of the reporter itself ends the process at once.

#include "crash/win32_crash_reporter.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "crash/crash_dumps.h"
#include "crash/crash_record.h"
#include "crash/win32_fault_location.h"
#include "crash/win32_minidump.h"
#include "log/local_time.h"
#include "log/logger.h"
#include "log/record_format.h"
#include "platform/program_thread.h"
#include "platform/thread_names.h"
#include "platform/win32_error.h"
#include "platform/win32_handles.h"
#include "platform/win32_utf.h"

namespace hx {
namespace {

constexpr ThreadSpec kReporterThread{.name = "crash reporter"};
// What std::terminate raises: the code Windows gives a program that aborts.
constexpr DWORD kFatalAppExit = 0x40000015;
// Room for a record and a path, reserved up front.
constexpr std::size_t kTextRoom = 2048;

// UTF-8 to UTF-16 into a fixed buffer, terminated; false when it does not fit.
template <std::size_t N>
bool toWideInto(std::string_view utf8, wchar_t (&out)[N]) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out, N - 1);
  if (n <= 0 && !utf8.empty()) return false;
  out[n] = L'\0';
  return true;
}

class CrashReporter {
 public:
  explicit CrashReporter(CrashReporterSettings settings)
      : settings_(std::move(settings)),
        dumps_(settings_.logFilePath),
        logPath_(toWide(settings_.logFilePath)),
        crashed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        reported_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    message_.reserve(kTextRoom);
    record_.reserve(kTextRoom);
    dumpName_.reserve(kTextRoom);
    dumpPath_.reserve(kTextRoom);
  }

  Error start() {
    if (!crashed_ || !reported_) return systemError(GetLastError());
    auto thread = startThread(kReporterThread, [this] { serve(); });
    if (!thread) return thread.error();
    return {};
  }

  // On the thread that crashed.
  [[noreturn]] void onCrash(EXCEPTION_POINTERS* pointers) {
    const UINT status = crashExitStatus(pointers->ExceptionRecord->ExceptionCode);
    if (GetCurrentThreadId() == reporterThreadId_.load()) endProcess(status);  // nobody left to report
    if (claimed_.exchange(true)) {
      Sleep(INFINITE);  // another thread's crash is being reported; the process ends with it
    }
    pointers_ = pointers;
    crashedThreadId_ = GetCurrentThreadId();
    SetEvent(crashed_.get());
    std::uint32_t seen = progress_.load();
    while (WaitForSingleObject(reported_.get(), static_cast<DWORD>(settings_.reportTimeLimit.count())) ==
           WAIT_TIMEOUT) {
      const std::uint32_t now = progress_.load();
      if (now == seen) break;  // a whole time limit without a step: stuck
      seen = now;
    }
    endProcess(status);
  }

 private:
  [[noreturn]] static void endProcess(UINT status) {
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);  // not reached
  }

  // The reporter thread: idle until a crash.
  void serve() {
    reporterThreadId_.store(GetCurrentThreadId());
    WaitForSingleObject(crashed_.get(), INFINITE);
    report();
    SetEvent(reported_.get());
  }

  void report() {
    dumps_.appendFileName(dumpName_, std::chrono::system_clock::now());
    writeRecord(factsOfCrash());
    progress_.fetch_add(1);
    dumpPath_.append(dumps_.pathOf(dumpName_));
    wchar_t dumpPath[MAX_PATH * 2];
    if (toWideInto(dumpPath_, dumpPath)) (void)writeMinidump(dumpPath, crashedThreadId_, pointers_, progress_);
    progress_.fetch_add(1);
    dumps_.prune(platformFileSystem(), settings_.keptDumps);
  }

  CrashFacts factsOfCrash() {
    const EXCEPTION_RECORD& exception = *pointers_->ExceptionRecord;
    const auto address = reinterpret_cast<std::uintptr_t>(exception.ExceptionAddress);
    const ModuleAt module = locator_.moduleAt(address);
    CrashFacts facts{
        .code = exception.ExceptionCode,
        .address = address,
        .module = module.fileName,
        .moduleBase = module.base,
        .threadName = nameOfThread(crashedThreadId_),
        .threadId = crashedThreadId_,
        .dumpName = dumpName_,
    };
    if (exception.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && exception.NumberParameters >= 2) {
      facts.accessKind = static_cast<std::uint32_t>(exception.ExceptionInformation[0]);
      facts.accessAddress = exception.ExceptionInformation[1];
    }
    return facts;
  }

  void writeRecord(const CrashFacts& facts) {
    appendCrashMessage(message_, facts);
    appendRecord(record_, currentLocalTimeStamp(), Level::Fatal, message_);
    if (!appLog.tryWriteRecord(record_, settings_.logPatience)) appendStraightToLog();
  }

  // Shares the file as the log writer does, so it opens beside the
  // writer's own handle; appending puts the record after the last whole one.
  void appendStraightToLog() {
    const UniqueHandle file(CreateFileW(logPath_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file.get(), record_.data(), static_cast<DWORD>(record_.size()), &written, nullptr);
  }

  const CrashReporterSettings settings_;
  const DumpFolder dumps_;
  const std::wstring logPath_;
  const UniqueHandle crashed_;   // auto-reset: set by the crashed thread
  const UniqueHandle reported_;  // manual-reset: set when the report is done
  std::atomic<bool> claimed_{false};
  std::atomic<DWORD> reporterThreadId_{0};
  std::atomic<std::uint32_t> progress_{0};  // steps of the report so far

  // Written by the crashed thread before crashed_ is set, read after.
  EXCEPTION_POINTERS* pointers_ = nullptr;
  DWORD crashedThreadId_ = 0;

  // The reporter thread's working space, reserved up front.
  FaultLocator locator_;
  std::string message_;
  std::string record_;
  std::string dumpName_;
  std::string dumpPath_;
};

CrashReporter* installedReporter = nullptr;  // set once, never destroyed

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) { installedReporter->onCrash(pointers); }

// An exception that leaves a thread, or a noexcept function, ends in
// std::terminate; raised as an exception it is reported like any crash,
// with the code Windows gives a program that aborts.
[[noreturn]] void onTerminate() {
  RaiseException(kFatalAppExit, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  std::abort();  // not reached
}

}  // namespace

Error installCrashReporter(CrashReporterSettings settings) {
  if (installedReporter) return Error("the crash reporter is installed already");
  auto reporter = std::make_unique<CrashReporter>(std::move(settings));
  if (Error error = reporter->start()) return error;
  installedReporter = reporter.release();  // its thread uses it from now on
  SetUnhandledExceptionFilter(onUnhandledException);
  std::set_terminate(onTerminate);
  return {};
}

}  // namespace hx
