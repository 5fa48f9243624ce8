#include "platform/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "platform/frame_render.h"

namespace qvr::platform {

Status write_png(const std::string& path, std::span<const std::uint32_t> rgb, int width,
                 int height) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    return make_error("picture size " + std::to_string(width) + " x " + std::to_string(height) +
                      " is not valid");
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (rgb.size() != pixels) return make_error("picture holds the wrong number of pixels");

  std::vector<std::uint8_t> bytes(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    bytes[3 * i] = red_of(rgb[i]);
    bytes[3 * i + 1] = green_of(rgb[i]);
    bytes[3 * i + 2] = blue_of(rgb[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * 3, nullptr);
  if (!ok) {
    std::string why = image.message[0] ? image.message : "write failed";
    png_image_free(&image);
    return make_error("cannot write PNG file " + path + ": " + why);
  }
  png_image_free(&image);
  return Status::success();
}

Status write_screen_png(const std::string& path, const DisplayAdapter& adapter) {
  const std::vector<std::uint32_t> rgb = render_frame(adapter);
  return write_png(path, rgb);
}

}  // namespace qvr::platform
