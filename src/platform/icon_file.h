#pragma once
// Reading the one image out of a Windows icon file (.ico) held in memory.

#include <span>

#include "platform/error.h"

namespace hx {

struct IconImage {
  std::span<const unsigned char> bytes;  // PNG or DIB data, as stored
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

// The first image that the file's directory lists; an error when the header
// or the entry does not describe an image inside the file.
Result<IconImage> firstIconImage(std::span<const unsigned char> iconFile);

}  // namespace hx
