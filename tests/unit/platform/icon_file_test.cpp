// Reading the image out of an icon file held in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/icon_file.h"

namespace hx {
namespace {

// Builds an icon file in memory: a six-byte header and one sixteen-byte directory entry, then
// filler image bytes, with type, count, size and offset chosen per call. The tests check that
// firstIconImage returns a view onto exactly the bytes the entry names, and that it refuses files
// whose header or entry do not fit.
std::vector<unsigned char> iconFile(std::uint16_t type, std::uint16_t count, std::uint32_t size, std::uint32_t offset,
                                    std::size_t imageBytes) {
  std::vector<unsigned char> file(22 + imageBytes, 0xAB);
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    // Writes little-endian: byte i takes bits 8i to 8i+7 of value.
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put(0, 0, 2);
  put(2, type, 2);
  put(4, count, 2);
  file[6] = 0;  // 256
  file[7] = 48;
  file[8] = file[9] = 0;
  put(10, 1, 2);
  put(12, 32, 2);
  put(14, size, 4);
  put(18, offset, 4);
  return file;
}

TEST(FirstIconImage, IsTheBytesTheDirectoryEntryPointsTo) {
  // The entry names 10 bytes at offset 22, and the file is 22 + 10 = 32 bytes, so the image ends
  // exactly at the file's end.
  const auto file = iconFile(1, 1, 10, 22, 10);
  const auto image = firstIconImage(file);
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_EQ(image->bytes.data(), file.data() + 22);
  EXPECT_EQ(image->bytes.size(), 10u);
  EXPECT_EQ(image->width, 256) << "0 stands for 256";
  EXPECT_EQ(image->height, 48);
  EXPECT_EQ(image->bitsPerPixel, 32);
}

TEST(FirstIconImage, RefusesFilesThatDoNotDescribeAnImageInside) {
  struct Case {
    const char* what;
    std::vector<unsigned char> file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header only", std::vector<unsigned char>(6, 0)},
      {"a cursor file", iconFile(2, 1, 10, 22, 10)},
      {"no image", iconFile(1, 0, 10, 22, 10)},
      {"image past the end", iconFile(1, 1, 11, 22, 10)},
      {"offset past the end", iconFile(1, 1, 1, 40, 10)},
      {"size that wraps around", iconFile(1, 1, 0xFFFFFFF0u, 22, 10)},
      {"empty image", iconFile(1, 1, 0, 22, 10)},
  };
  // With 10 image bytes each file is 32 long. Size 11 would end at 33. Offset 40 starts past the
  // end. 22 + 0xFFFFFFF0 wraps in 32 bits to 6, which a wrapping sum would wrongly place inside
  // the file.
  for (const Case& c : cases) EXPECT_FALSE(firstIconImage(c.file)) << c.what;
}

}  // namespace
}  // namespace hx
