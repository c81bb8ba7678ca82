/*
 * Checks the icon header (reserved 0, type 1, at least one image) and reads only the first
 * directory entry, whose image must lie inside the buffer; the returned span borrows iconFile's
 * bytes, so they must outlive it.
 */
#include "platform/icon_file.h"

#include <cstddef>
#include <cstdint>

namespace hx {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

std::uint32_t littleEndian(std::span<const unsigned char> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  // Builds from the highest byte down: bytes 34 12 at `at` give 0x1234.
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// In a directory entry a width or height of 0 stands for 256.
int dimension(unsigned char stored) { return stored == 0 ? 256 : stored; }

}  // namespace

Result<IconImage> firstIconImage(std::span<const unsigned char> iconFile) {
  if (iconFile.size() < kHeaderSize + kEntrySize) return fail("icon file too short");
  if (littleEndian(iconFile, 0, 2) != 0 || littleEndian(iconFile, 2, 2) != 1) return fail("not an icon file");
  if (littleEndian(iconFile, 4, 2) == 0) return fail("icon file holds no image");

  const auto entry = iconFile.subspan(kHeaderSize, kEntrySize);
  const std::size_t size = littleEndian(entry, 8, 4);
  const std::size_t offset = littleEndian(entry, 12, 4);
  // Compares size with what remains past offset instead of adding the two, so the check cannot
  // overflow.
  if (size == 0 || offset > iconFile.size() || size > iconFile.size() - offset)
    return fail("icon image lies outside the file");

  return IconImage{iconFile.subspan(offset, size), dimension(entry[0]), dimension(entry[1]),
                   static_cast<int>(littleEndian(entry, 6, 2))};
}

}  // namespace hx
