#pragma once
// Whether a code point prints as itself in a quoted log value.

namespace hx {

// True for the Unicode general categories L, M, N, P and S and for the ASCII
// space; false for controls, separators other than the ASCII space, format
// characters, surrogates, private use and unassigned code points.
bool isPrintable(char32_t codePoint);

}  // namespace hx
