// The window icon on real windows: made from the compiled-in icon file,
// sent through the looked-up SendMessageW, and the info record when no icon
// can be made.

#include "browser/win32_window_icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "icon_bytes.h"
#include "log/logger.h"

namespace hx {
namespace {

// Gathers every record the logger writes into one string. The mutex makes Write and text take
// turns, so text returns only whole records. Write reports the full record size with an empty
// second member, so the logger treats each record as written in full.
class CapturedLog final : public Writer {
 public:
  WriteResult Write(std::string_view record) override {
    std::lock_guard lock(mutex_);
    text_ += record;
    return {record.size(), {}};
  }
  // Returns a copy taken under the lock, so later writes cannot change a string the caller is
  // checking.
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// All fields stay zero when the icon is null or its details cannot be read.
struct IconSize {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

// GetIconInfo hands back its own colour and mask bitmaps, which the caller must delete; both are
// deleted once the size has been read. A null icon or a failed GetIconInfo returns all zeros. For
// an icon with no colour bitmap, GetObjectW fails and the zeroed BITMAP gives a zero size too.
IconSize sizeOf(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, bitmap.bmHeight, bitmap.bmBitsPixel};
}

// WM_GETICON with ICON_BIG returns the handle last set for the big slot, or null when none is set.
HICON bigIconOf(HWND window) { return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)); }

class WindowIconTest : public ::testing::Test {
 protected:
  // The user32 lookup must return false before any icon call is made. Log output goes to this
  // test's capture so each test checks only its own records. A STATIC window is enough to receive
  // WM_SETICON.
  void SetUp() override {
    ASSERT_FALSE(lookUpUser32Functions());
    appLog.SetOutput(&log);
    window = CreateWindowExW(0, L"STATIC", L"icon test", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
  }
  // Log output is moved to a second capture, so records written after the checks stay out of
  // `log`.
  void TearDown() override {
    DestroyWindow(window);
    appLog.SetOutput(&afterwards);
  }

  CapturedLog log;
  CapturedLog afterwards;
  HWND window = nullptr;
};

// The stored pointers must be the very exports of the user32 module already loaded in the process.
TEST_F(WindowIconTest, LooksUpTheTwoFunctionsOfUser32) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  EXPECT_EQ(reinterpret_cast<void*>(user32SendMessageW),
            reinterpret_cast<void*>(GetProcAddress(user32, "SendMessageW")));
  EXPECT_EQ(reinterpret_cast<void*>(user32LoadImageW), reinterpret_cast<void*>(GetProcAddress(user32, "LoadImageW")));
}

TEST_F(WindowIconTest, GivesTheWindowTheProductIconAt256By256AsItsBigIcon) {
  // The returned handle must stay alive while the window shows it, so it is kept until the end of
  // the test.
  const UniqueIcon icon = SetWindowIconEmbed(window);
  ASSERT_TRUE(icon);
  EXPECT_EQ(bigIconOf(window), icon.get());
  const IconSize size = sizeOf(bigIconOf(window));
  EXPECT_EQ(size.width, 256);
  EXPECT_EQ(size.height, 256);
  // Only the big slot is filled; the small slot stays null.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)), nullptr) << "only the big icon";
  EXPECT_EQ(log.text(), "");
}

TEST_F(WindowIconTest, AnIconThatCannotBeMadeIsRecordedAndANullIconIsStillSent) {
  const UniqueIcon first = SetWindowIconEmbed(window);
  ASSERT_EQ(bigIconOf(window), first.get());

  // Every byte from offset 38 to the end is set to 0x5A. The leading bytes stay intact, so the
  // data still starts like the icon file.
  std::vector<unsigned char> broken(iconBytes.begin(), iconBytes.end());
  for (std::size_t i = 22 + 16; i < broken.size(); ++i) broken[i] = 0x5A;  // the PNG's chunks, garbled
  // The window still shows `first`, so a null big icon afterwards proves the set was sent anyway
  // and replaced it.
  const UniqueIcon none = setWindowIconFrom(window, broken);

  EXPECT_FALSE(none);
  EXPECT_EQ(bigIconOf(window), nullptr) << "WM_SETICON went out with the null icon";
  EXPECT_NE(log.text().find("level=info msg=\"Failed to load icon\""), std::string::npos) << log.text();
}

TEST_F(WindowIconTest, LoadImageEmbedIsLoadImageW) {
  const auto path = std::filesystem::temp_directory_path() / "hx_window_icon_test.ico";
  // LR_LOADFROMFILE loads from a path, so the embedded bytes are first written to a temporary
  // file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(iconBytes.data()), iconBytes.size());

  const UniqueIcon loaded(
      static_cast<HICON>(LoadImageEmbed(nullptr, path.wstring().c_str(), IMAGE_ICON, 256, 256, LR_LOADFROMFILE)));
  EXPECT_EQ(sizeOf(loaded.get()).width, 256);
  // A path that does not exist must give null, not a handle.
  EXPECT_EQ(LoadImageEmbed(nullptr, L"Z:\\no\\such\\file.ico", IMAGE_ICON, 256, 256, LR_LOADFROMFILE), nullptr);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace hx
