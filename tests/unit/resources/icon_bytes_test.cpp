// hx::iconBytes is the checked-in hexizhou.ico, byte for byte, and that file is
// a one-image icon whose image is a 256 x 256 8-bit RGBA PNG at offset 22.

#include "icon_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Checks that the embedded icon bytes equal the file at HX_ICON_FILE, then parses them. Header and
// directory-entry fields are read little-endian at fixed offsets. The PNG that starts at offset 22
// is checked for its signature and IHDR fields. A walk over its chunks must land exactly on the
// end of the data, right after IEND.
constexpr std::size_t kImageOffset = 22;
constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Builds the value from the highest-addressed byte down, so the bytes {0x16, 0x00} give 22.
std::uint32_t littleEndian(std::span<const unsigned char> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// PNG stores numbers big-endian, so the bytes {0, 0, 0, 13} give 13.
std::uint32_t bigEndian32(std::span<const unsigned char> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | bytes[at + i];
  return value;
}

// The caller must leave four bytes at the position at.
std::string_view chunkType(std::span<const unsigned char> bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

std::vector<unsigned char> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IconBytes, EqualsTheCheckedInIconFile) {
  const std::vector<unsigned char> file = readFile(HX_ICON_FILE);
  ASSERT_FALSE(file.empty()) << HX_ICON_FILE;
  ASSERT_EQ(hx::iconBytes.size(), file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), hx::iconBytes.begin()));
}

struct HeaderField {
  const char* name;
  std::size_t offset;
  std::size_t size;
  std::uint32_t expected;
};

TEST(IconBytes, HeaderAndEntryDescribeOnePngImageAtOffset22) {
  const auto ico = hx::iconBytes;
  ASSERT_GT(ico.size(), kImageOffset);
  // The entry's size must cover everything after the 22-byte header and entry.
  const auto imageSize = static_cast<std::uint32_t>(ico.size() - kImageOffset);
  const HeaderField fields[] = {
      {"reserved", 0, 2, 0},   {"type (icon)", 2, 2, 1},   {"image count", 4, 2, 1},
      {"width (256)", 6, 1, 0}, {"height (256)", 7, 1, 0}, {"colour count", 8, 1, 0},
      {"reserved", 9, 1, 0},   {"colour planes", 10, 2, 1}, {"bits per pixel", 12, 2, 32},
      {"image size", 14, 4, imageSize}, {"image offset", 18, 4, kImageOffset},
  };
  for (const auto& field : fields)
    EXPECT_EQ(littleEndian(ico, field.offset, field.size), field.expected) << field.name;
}

TEST(IconBytes, ImageIsA256SquareRgbaPngFillingTheRestOfTheFile) {
  const auto png = hx::iconBytes.subspan(kImageOffset);
  // 8 signature bytes, plus a 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 CRC), plus a
  // 12-byte empty IEND chunk.
  ASSERT_GT(png.size(), 8u + 25u + 12u);
  EXPECT_TRUE(std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin()));

  // IHDR: 13 data bytes, first chunk after the signature.
  EXPECT_EQ(bigEndian32(png, 8), 13u);
  EXPECT_EQ(chunkType(png, 12), "IHDR");
  EXPECT_EQ(bigEndian32(png, 16), 256u) << "width";
  EXPECT_EQ(bigEndian32(png, 20), 256u) << "height";
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 6) << "colour type (RGBA)";

  // Walking the chunks must end exactly on IEND at the end of the file: the
  // entry's size covers the whole PNG and nothing else.
  std::size_t at = 8;
  std::string_view last;
  // Each chunk is a length, a type, its data and a CRC, so the next one starts at at + 12 +
  // length; IHDR at 8 moves to 8 + 12 + 13 = 33.
  while (at + 12 <= png.size()) {
    last = chunkType(png, at + 4);
    at += 12 + bigEndian32(png, at);
    if (last == "IEND") break;
  }
  EXPECT_EQ(last, "IEND");
  EXPECT_EQ(at, png.size());
}

}  // namespace
