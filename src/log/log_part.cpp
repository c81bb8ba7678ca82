/*
 * Joins a logging call's parts, spacing them only where two adjacent parts are both non-text
 * values.
 */
#include "log/log_part.h"

namespace hx {

void appendJoinedParts(std::string& out, std::span<const LogPart> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A space goes in only when both neighbours are non-text, so the numbers 3 and 4 join as "3
    // 4".
    if (i > 0 && !parts[i - 1].isText && !parts[i].isText) out += ' ';
    out += parts[i].text;
  }
}

}  // namespace hx
