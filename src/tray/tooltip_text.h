#pragma once
// The notification area keeps a tooltip of at most 127 UTF-16 code units
// (a 128-unit buffer with its terminating null).

#include <cstddef>
#include <string_view>

namespace hx {

inline constexpr std::size_t kTooltipMaxUnits = 127;

// How many leading code units of a UTF-16 text the tooltip keeps: all of a
// short text; of a longer one the first 127, or 126 when the 127th would be
// the first half of a surrogate pair that the cut separates.
template <class Char>
  requires(sizeof(Char) == 2)
constexpr std::size_t tooltipLength(std::basic_string_view<Char> text) {
  if (text.size() <= kTooltipMaxUnits) return text.size();
  const auto last = static_cast<unsigned>(text[kTooltipMaxUnits - 1]);
  const auto next = static_cast<unsigned>(text[kTooltipMaxUnits]);
  const bool splitsPair = last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF;
  return splitsPair ? kTooltipMaxUnits - 1 : kTooltipMaxUnits;
}

}  // namespace hx
