#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/frame_render.h"
#include "platform/painter.h"
#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

// Reads a PNG back as 0x00RRGGBB pixels with libpng.
bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) |
             bytes[3 * i + 2];
  }
  return true;
}

TEST(PngWriter, ScreenRoundTripsThroughTheFile) {
  static const VgaFont font = VgaFont::builtin();
  DisplayAdapter adapter(font);
  adapter.set_mode(VideoMode::Graphics);
  Painter painter(adapter);
  painter.filled_box({0, 0}, {639, 349}, 1);
  painter.box({25, 43}, {614, 306}, 7);
  painter.line({25, 174}, {614, 174}, 14, 0x5555);
  painter.text(2, 4, "| Forward | Reverse |", 15);
  const testkit::TempDirectory dir("png");
  const std::string path = (dir / "screen.png").string();
  ASSERT_TRUE(write_screen_png(path, adapter));
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> back;
  ASSERT_TRUE(read_png(path, w, h, back));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  EXPECT_EQ(back, render_frame(adapter));
  EXPECT_EQ(back[43 * 640 + 25], 0xAAAAAAu);
}

TEST(PngWriter, RefusesWrongSizesAndUnwritablePaths) {
  const testkit::TempDirectory dir("png");
  std::vector<std::uint32_t> rgb(6, 0xFF0000);
  EXPECT_FALSE(write_png((dir / "bad.png").string(), rgb, 4, 2));
  EXPECT_FALSE(write_png((dir / "bad.png").string(), rgb, 0, 0));
  const Status status = write_png("/nonexistent-dir/x.png", rgb, 3, 2);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("/nonexistent-dir/x.png"), std::string::npos);
  const std::string path = (dir / "small.png").string();
  ASSERT_TRUE(write_png(path, rgb, 3, 2));
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> back;
  ASSERT_TRUE(read_png(path, w, h, back));
  EXPECT_EQ(back, rgb);
}

}  // namespace
}  // namespace qvr::platform
