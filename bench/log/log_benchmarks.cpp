// appLog.Info through the rotating file writer, beside the cheapest way to
// put the same bytes into a file (one write(2) on an appending descriptor)
// and beside spdlog flushing after every record. Each keeps its file below
// 5 MB as the log does, so the disk use stays small whatever the run length.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "log/local_time.h"
#include "log/logger.h"
#include "log/record_format.h"
#include "log/rotating_file_writer.h"

namespace {

constexpr std::size_t kFileLimit = 5 * 1024 * 1024;
constexpr char kVersionText[] = "Windows version:";
constexpr char kVersionName[] = "Windows 10 Version 2004 or later";

std::filesystem::path benchDirectory() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "hx-bench-log-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// The record exactly as appLog writes it for the same call.
std::string sampleRecord() {
  std::string record;
  hx::appendRecord(record, hx::currentLocalTimeStamp(), hx::Level::Info,
                   std::string(kVersionText) + kVersionName);
  return record;
}

void BM_AppLogInfoToRotatingFile(benchmark::State& state) {
  // The writer lives on, as the program's does; its clean-up thread with it.
  static auto* writer = new hx::RotatingFileWriter(
      {.filePath = (benchDirectory() / "applog" / "hexizhou.log").string(), .maxSizeMB = 5, .maxBackupCount = 30,
       .maxAgeDays = 30});
  hx::appLog.SetLevel(hx::Level::Debug);
  hx::appLog.SetOutput(writer);
  for (auto _ : state) hx::appLog.Info(kVersionText, kVersionName);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sampleRecord().size()));
}
BENCHMARK(BM_AppLogInfoToRotatingFile);

void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
  const std::string record = sampleRecord();
  const std::string path = (benchDirectory() / "plain.log").string();
  const auto openFresh = [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600); };
  int fd = openFresh();
  std::size_t size = 0;
  for (auto _ : state) {
    if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) std::abort();
    // A fresh file every 5 MB as the log has; unlinked, not truncated, since
    // ext4 flushes a file that is truncated to zero and written again.
    if ((size += record.size()) > kFileLimit) {
      ::close(fd);
      ::unlink(path.c_str());
      fd = openFresh();
      size = 0;
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(BM_PlainWriteOfTheSameBytes);

// The file writer alone, given the finished record.
void BM_RotatingFileWriterAlone(benchmark::State& state) {
  static auto* writer = new hx::RotatingFileWriter(
      {.filePath = (benchDirectory() / "writer" / "hexizhou.log").string(), .maxSizeMB = 5, .maxBackupCount = 30,
       .maxAgeDays = 30});
  const std::string record = sampleRecord();
  for (auto _ : state) writer->Write(record);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(BM_RotatingFileWriterAlone);

void BM_SpdlogFlushEveryRecord(benchmark::State& state) {
  static const auto logger = [] {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (benchDirectory() / "spdlog" / "spdlog.log").string(), kFileLimit, 3);
    auto made = std::make_shared<spdlog::logger>("bench", sink);
    // A line of the same shape and length as appLog's record.
    made->set_pattern(R"(time="%Y-%m-%dT%H:%M:%S%z" level=%l msg="%v")");
    made->flush_on(spdlog::level::trace);
    return made;
  }();
  for (auto _ : state) logger->info("{}{}", kVersionText, kVersionName);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sampleRecord().size()));
}
BENCHMARK(BM_SpdlogFlushEveryRecord);

// The logger's own share: time stamp, formatting and locking, with an output
// that takes the bytes and does nothing with them.
void BM_LoggerInfoToDiscardingOutput(benchmark::State& state) {
  struct Discard final : hx::Writer {
    hx::WriteResult Write(std::string_view record) override {
      benchmark::DoNotOptimize(record.data());
      return {record.size(), {}};
    }
  };
  static Discard discard;
  static hx::Logger logger;
  logger.SetOutput(&discard);
  for (auto _ : state) logger.Info(kVersionText, kVersionName);
}
BENCHMARK(BM_LoggerInfoToDiscardingOutput);

void BM_AppLogBelowThreshold(benchmark::State& state) {
  hx::appLog.SetLevel(hx::Level::Debug);
  for (auto _ : state) hx::appLog.trace(kVersionText, kVersionName);
}
BENCHMARK(BM_AppLogBelowThreshold);

void BM_FormatRecordOnly(benchmark::State& state) {
  std::string buffer;
  const hx::LocalTimeStamp stamp = hx::currentLocalTimeStamp();
  for (auto _ : state) {
    buffer.clear();
    hx::appendRecord(buffer, stamp, hx::Level::Info, "Windows version:Windows 10 Version 2004 or later");
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_FormatRecordOnly);

void BM_LocalTimeStamp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(hx::currentLocalTimeStamp());
}
BENCHMARK(BM_LocalTimeStamp);

// Prints, after the usual table, Info's time over the plain write's and over
// spdlog's, in real and in CPU time; from the medians when repetitions ran.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the numbers are meant to be pasted into reports.
  RatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ratio = [&](const std::string& a, const std::string& b) {
      if (!times_.count(a) || !times_.count(b)) return;
      std::printf("%s / %s: real %.2f, CPU %.2f\n", a.c_str(), b.c_str(), times_[a].first / times_[b].first,
                  times_[a].second / times_[b].second);
    };
    ratio("BM_AppLogInfoToRotatingFile", "BM_PlainWriteOfTheSameBytes");
    ratio("BM_AppLogInfoToRotatingFile", "BM_SpdlogFlushEveryRecord");
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;  // real and CPU ns
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(benchDirectory(), ignored);
  return 0;
}
