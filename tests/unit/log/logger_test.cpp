// The logger: joining of parts, threshold, one whole record per Write under
// many threads, the failure notice and the fatal path.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/logger.h"
#include "log/rotating_file_writer.h"
#include "log_test_support.h"

namespace hx {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::readFile;
using testing::TempDir;

// Keeps every record handed to it, as the logger handed it.
class RecordingWriter final : public Writer {
 public:
  // Reports the whole record as written, with no error.
  WriteResult Write(std::string_view record) override {
    records.emplace_back(record);
    return {record.size(), {}};
  }
  std::vector<std::string> records;
};

// The msg field of a record, as written.
std::string msgField(const std::string& record) {
  // The field starts after the 5 characters of " msg=" and ends before the final newline. For
  // example, in "a msg=x\n" (size 8, at 1) it starts at 6 and has length 8 - 1 - 6 = 1, giving
  // "x".
  const auto at = record.find(" msg=");
  if (at == std::string::npos) return "(none)";
  return record.substr(at + 5, record.size() - at - 6);
}

RotatingFileWriter::Settings logFileSettings(const std::string& path) {
  return {.filePath = path, .maxSizeMB = 5, .maxBackupCount = 30, .maxAgeDays = 30};
}

// Expected: a space only where neither neighbouring part is text, as in "1 2", "first second" and
// "true false". Messages with spaces are quoted. With no parts there is no msg field at all.
TEST(Logger, PartsJoinWithASpaceOnlyBetweenTwoNonTexts) {
  Logger logger;
  RecordingWriter out;
  logger.SetOutput(&out);
  const std::string owned = "Windows 7";
  logger.Info("Windows version:", owned);
  logger.Info("Failed to get Windows version:", Error("access denied"));
  logger.Info(1, 2);
  logger.Info(Error("first"), Error("second"));
  logger.Info("count=", 5);
  logger.Info(1, "x", 2.5);
  logger.Info(true, false);
  logger.Info(std::string_view("AAA"));
  logger.Info();
  EXPECT_THAT(out.records,
              ElementsAre(HasSubstr(R"(msg="Windows version:Windows 7")"),
                          HasSubstr(R"(msg="Failed to get Windows version:access denied")"),
                          HasSubstr(R"(msg="1 2")"), HasSubstr(R"(msg="first second")"),
                          HasSubstr(R"(msg="count=5")"), HasSubstr("msg=1x2.5\n"), HasSubstr(R"(msg="true false")"),
                          HasSubstr("msg=AAA\n"), Not(HasSubstr("msg="))));
}

TEST(Logger, RecordHasTimeLevelAndMessageOnOneLine) {
  Logger logger;
  RecordingWriter out;
  logger.SetOutput(&out);
  logger.Info("Starting...");
  logger.Info("line\nbreak");
  ASSERT_EQ(out.records.size(), 2u);
  // The offset is either "Z" or ±hh:mm. A message without spaces is written unquoted.
  const std::regex shape(R"re(time="\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)" level=info msg=Starting\.\.\.\n)re");
  EXPECT_TRUE(std::regex_match(out.records[0], shape)) << out.records[0];
  // The line break is written inside the quotes as the two characters backslash and n, so the
  // record keeps a single newline.
  EXPECT_EQ(msgField(out.records[1]), R"("line\nbreak")");
  EXPECT_EQ(std::count(out.records[1].begin(), out.records[1].end(), '\n'), 1);
}

TEST(Logger, ZeroOffsetMachineWritesZ) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  Logger logger;
  RecordingWriter out;
  logger.SetOutput(&out);
  logger.Info("x");
  // TZ is restored before the assertions, because a failing ASSERT returns early and would leave
  // the zone changed for later tests.
  old ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
  tzset();
  ASSERT_EQ(out.records.size(), 1u);
  EXPECT_TRUE(std::regex_match(out.records[0], std::regex(R"(time="[0-9T:-]{19}Z" level=info msg=x\n)")))
      << out.records[0];
}

TEST(Logger, ThresholdDecidesWhichLevelsAreWritten) {
  Logger logger;
  RecordingWriter out;
  logger.SetOutput(&out);
  // The default threshold is info, so debug is dropped until SetLevel.
  logger.debug("hidden at info");
  logger.SetLevel(Level::Debug);
  logger.debug("debug shown");
  logger.trace("trace hidden");
  logger.Info("info shown");
  // log with an explicit level goes through the same threshold as the named methods.
  logger.log(Level::Trace, {"trace hidden too"});
  logger.log(Level::Warning, {"warning shown"});
  EXPECT_THAT(out.records, ElementsAre(HasSubstr("level=debug msg=\"debug shown\""),
                                       HasSubstr("level=info msg=\"info shown\""),
                                       HasSubstr("level=warning msg=\"warning shown\"")));
}

TEST(Logger, FailedWriteIsReportedOnStderrAndLoggingGoesOn) {
  TempDir dir;
  // A plain file named "blocker" sits where the log's directory should be, so getting the log
  // file's info fails.
  testing::writeFile(dir / "blocker", "not a directory");
  RotatingFileWriter file(logFileSettings(dir / "blocker/hexizhou.log"));
  Logger logger;
  logger.SetOutput(&file);
  ::testing::internal::CaptureStderr();
  logger.Info("lost");
  const std::string notice = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(notice, ::testing::MatchesRegex("Failed to write to log, error getting log file info: .*\n"));
  // Each failed write gives exactly one line on stderr.
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1);

  // Once the blocker is gone the next write succeeds, so a failure does not disable the writer.
  // The lost record is not written later.
  std::filesystem::remove(dir / "blocker");
  logger.Info("kept");
  EXPECT_THAT(readFile(dir / "blocker/hexizhou.log"), AllOf(HasSubstr("msg=kept\n"), Not(HasSubstr("lost"))));
}

TEST(Logger, ManyThreadsWriteWholeRecordsThroughARotatingFile) {
  constexpr int kThreads = 8;
  constexpr int kRecordsPerThread = 8000;  // about 7 MB in all: at least one rotation
  TempDir dir;
  RotatingFileWriter file(logFileSettings(dir / "hexizhou.log"));
  Logger logger;
  logger.SetOutput(&file);
  const std::string padding(40, 'p');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRecordsPerThread; ++i) logger.Info("thread ", t, " record ", i, " ", padding);
    });
  }
  for (auto& thread : threads) thread.join();

  // Backups hold older records than the current file; their names sort by age.
  std::vector<std::string> files;
  // entryNames is sorted and the stamps in backup names sort by time, so with the current file
  // added last the files run from oldest to newest.
  for (const auto& name : testing::entryNames(dir.path())) {
    if (name != "hexizhou.log") files.push_back(name);
  }
  ASSERT_GE(files.size(), 1u) << "expected a rotation";
  files.push_back("hexizhou.log");

  // One digit is enough for the thread number, since kThreads is 8.
  const std::regex line(R"(time="[^"]+" level=info msg="thread (\d) record (\d+) p{40}")");
  std::map<int, int> nextRecord;
  int lines = 0;
  for (const auto& name : files) {
    const std::string content = readFile(dir / name);
    // 5,242,880 bytes is the 5 MB limit. No file may exceed it, the current one included.
    EXPECT_LE(content.size(), 5'242'880u) << name;
    // A file that ends inside a record would mean a rotation split one Write.
    ASSERT_TRUE(content.empty() || content.back() == '\n') << name << " ends inside a record";
    std::istringstream in(content);
    for (std::string text; std::getline(in, text); ++lines) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(text, m, line)) << name << ": " << text;
      const int thread = std::stoi(m[1]), record = std::stoi(m[2]);
      // Each thread's numbers must run on without a gap across all files in age order, so none is
      // lost, repeated or out of order.
      ASSERT_EQ(record, nextRecord[thread]) << "thread " << thread << " lost or reordered a record";
      nextRecord[thread] = record + 1;
    }
  }
  // Together with the per-thread check, this shows no line was lost and none is foreign.
  EXPECT_EQ(lines, kThreads * kRecordsPerThread);
}

// An output that holds whoever writes to it until it is let go.
class BlockingWriter final : public Writer {
 public:
  // Signals that it has been entered, then blocks until release(). According to the test below,
  // the caller holds the logger's mutex during that time.
  WriteResult Write(std::string_view record) override {
    entered.store(true);
    entered.notify_all();
    released.wait(false);
    records.emplace_back(record);
    return {record.size(), {}};
  }
  void release() {
    released.store(true);
    released.notify_all();
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  std::vector<std::string> records;
};

TEST(Logger, ARecordMadeBeforehandIsWrittenUnlessTheMutexStaysTaken) {
  Logger logger;
  BlockingWriter out;
  logger.SetOutput(&out);
  std::thread holder([&] { logger.Info("held"); });
  out.entered.wait(false);  // the holder is inside Write, with the mutex

  const std::string record = "time=\"2024-05-01T13:04:05Z\" level=fatal msg=late\n";
  const auto start = std::chrono::steady_clock::now();
  // While the holder keeps the mutex, tryWriteRecord gives up after its timeout and returns false.
  // It also must not return before 100 ms.
  EXPECT_FALSE(logger.tryWriteRecord(record, std::chrono::milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  out.release();
  holder.join();
  // With the mutex free, the prepared record is written exactly as given, after the held one.
  EXPECT_TRUE(logger.tryWriteRecord(record, std::chrono::milliseconds(100)));
  EXPECT_THAT(out.records, ElementsAre(HasSubstr("msg=held"), record));
}

TEST(Logger, ExitCallsTheHandlerWithTheStatus) {
  Logger logger;
  std::vector<int> statuses;
  // The handler stands in for ending the process, so the test goes on and records the status.
  logger.setExitHandler([&](int status) { statuses.push_back(status); });
  logger.Exit(3);
  EXPECT_THAT(statuses, ElementsAre(3));
}

TEST(Logger, FatalWritesItsRecordBeforeExitingWithOne) {
  Logger logger;
  RecordingWriter out;
  logger.SetOutput(&out);
  std::vector<std::size_t> recordsAtExit;
  logger.setExitHandler([&](int status) {
    EXPECT_EQ(status, 1);
    recordsAtExit.push_back(out.records.size());
  });
  // Fatal writes its record and then calls the handler with 1. The record count seen inside the
  // handler, 1, shows the order.
  logger.Fatal("Failed to get Windows version:", Error("boom"));
  EXPECT_THAT(recordsAtExit, ElementsAre(1u));
  EXPECT_THAT(out.records, ElementsAre(HasSubstr(R"(level=fatal msg="Failed to get Windows version:boom")")));
}

// Death tests run in the default "fast" style: the child is a fork and sees
// the same temporary directory as the parent that checks the file.
TEST(LoggerDeathTest, FatalEndsTheProcessWithOneAfterItsRecordIsInTheFile) {
  TempDir dir;
  const std::string path = dir / "hexizhou.log";
  // The block runs in the forked child and uses the global appLog. Fatal must end the child with
  // status 1 before "after fatal" or exit(0) can run.
  EXPECT_EXIT(
      {
        appLog.SetLevel(Level::Debug);
        appLog.SetOutput(new RotatingFileWriter(logFileSettings(path)));
        appLog.Info("Starting...");
        appLog.Fatal("程序已在运行");
        appLog.Info("after fatal");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // The parent reads the file only after the child has exited.
  const std::string content = readFile(path);
  EXPECT_THAT(content, HasSubstr("level=info msg=Starting...\n"));
  // The message has spaces in no ASCII sense but is still quoted here. Nothing follows the fatal
  // record.
  EXPECT_THAT(content, ::testing::EndsWith("level=fatal msg=\"程序已在运行\"\n"));
  EXPECT_THAT(content, Not(HasSubstr("after fatal")));
}

TEST(LoggerDeathTest, FatalWithAFailingOutputStillEndsWithOneAfterTheNotice) {
  TempDir dir;
  // An empty file is enough to block the directory.
  testing::writeFile(dir / "blocker", "");
  const std::string path = dir / "blocker/hexizhou.log";
  // The child's stderr must hold the write-failure notice and nothing from after Fatal, and its
  // exit status must still be 1.
  EXPECT_EXIT(
      {
        appLog.SetOutput(new RotatingFileWriter(logFileSettings(path)));
        appLog.Fatal("程序已在运行");
        std::fputs("after fatal\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      AllOf(HasSubstr("Failed to write to log, error getting log file info: "), Not(HasSubstr("after fatal"))));
}

}  // namespace
}  // namespace hx
