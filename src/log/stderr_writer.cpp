/*
 * Passes each record to standard error, reporting either all of its bytes as written or none.
 */
#include "log/stderr_writer.h"

#include <utility>

#include "platform/standard_streams.h"

namespace hx {

WriteResult StderrWriter::Write(std::string_view record) {
  Error error = writeStandardError(record);
  return {error ? 0 : record.size(), std::move(error)};
}

}  // namespace hx
