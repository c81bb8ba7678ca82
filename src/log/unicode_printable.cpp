#include "log/unicode_printable.h"

#include <algorithm>
#include <iterator>

namespace hx {

namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Made at build time from the Unicode character database (UnicodeData.txt).
constexpr CodePointRange kPrintableRanges[] = {
#include "unicode_printable_ranges.inc"
};

static_assert(std::size(kPrintableRanges) > 100, "the printable table came out nearly empty");

}  // namespace

bool isPrintable(char32_t codePoint) {
  // Most log text is ASCII; spare it the search.
  if (codePoint < 0x80) return codePoint >= 0x20 && codePoint < 0x7F;
  // The first range whose end is not below the code point is the only one that can hold it.
  const auto* range = std::lower_bound(std::begin(kPrintableRanges), std::end(kPrintableRanges), codePoint,
                                       [](const CodePointRange& r, char32_t c) { return r.last < c; });
  return range != std::end(kPrintableRanges) && range->first <= codePoint;
}

}  // namespace hx
