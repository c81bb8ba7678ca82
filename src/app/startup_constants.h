/*
 * Fixes the guard's loopback address and port, the HTTP service's address and thread name, the
 * main thread's name and the log file's settings.
 */
#pragma once
// The build-time settings of the start-up sequence.

#include <cstdint>

#include "log/rotating_file_writer.h"
#include "platform/program_thread.h"

namespace hx {

inline constexpr char kGuardHost[] = "127.0.0.1";
// While one copy holds this port, another's bind fails.
inline constexpr std::uint16_t kGuardPort = 12345;
inline constexpr char kHttpServiceAddress[] = "127.0.0.1:1888";
inline constexpr ThreadSpec kHttpServiceThread{.name = "HTTP"};
inline constexpr char kMainThreadName[] = "main";

inline const RotatingFileWriter::Settings kLogFileSettings{
    .filePath = "./hexizhou.log",
    .maxSizeMB = 5,
    .maxBackupCount = 30,
    .maxAgeDays = 30,
    .localTimeStamps = false,
    .compressBackups = false,
};

}  // namespace hx
