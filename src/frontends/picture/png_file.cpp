// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/picture/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <png.h>

namespace gd::picture {

// The outputs are set only on success, though rgba may already have been resized when a later step
// fails. Setting the format to RGBA before finishing the read makes libpng convert any colour type
// and bit depth to 8-bit RGBA.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return false;
  png.format = PNG_FORMAT_RGBA;
  // An icon: anything larger than this is not one.
  if (png.width == 0 || png.height == 0 || png.width > 1024 || png.height > 1024) {
    png_image_free(&png);
    return false;
  }
  // PNG_IMAGE_SIZE gives the buffer size for the format just set. The stride of 0 means rows
  // packed top first.
  rgba.assign(PNG_IMAGE_SIZE(png), 0);
  if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return false;
  }
  width = static_cast<int>(png.width);
  height = static_cast<int>(png.height);
  return true;
}

// libpng's own message takes precedence. A flush or close failure is reported only when libpng
// raised none.
void writePng(const picture::Image& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  std::string error;
  // pitch() is passed as the row stride, in bytes.
  if (png_image_write_to_stdio(&png, file, 0, image.rgb.data(), image.pitch(), nullptr) == 0) {
    error = png.message;
  }
  png_image_free(&png);
  // A full disk shows only when the buffered rest is flushed.
  int err = 0;
  errno = 0;
  // errno is cleared first so that a failure which leaves it unset is still reported, as EIO.
  if (std::fflush(file) != 0 || std::ferror(file) != 0) err = errno != 0 ? errno : EIO;
  if (std::fclose(file) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  if (error.empty() && err != 0) error = std::strerror(err);
  if (!error.empty()) {
    // Only a file of our own making: never a device or a pipe named on the command line.
    std::error_code ec;
    // The removal is best effort: ec swallows its errors so that the write failure is what gets
    // thrown.
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    throw std::runtime_error("cannot write " + path + ": " + error);
  }
}

// With a null buffer, the first call sets size to the bytes needed. The second call writes into
// bytes and sets size to the length it wrote, which the string is trimmed to. A failure in either
// call throws with libpng's message.
std::string encodePng(const picture::Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::string bytes;
  // The first call measures, the second writes.
  if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), image.pitch(), nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), image.pitch(),
                                  nullptr) != 0) {
      bytes.resize(size);
      png_image_free(&png);
      return bytes;
    }
  }
  const std::string error = png.message;
  png_image_free(&png);
  throw std::runtime_error("cannot encode a PNG picture: " + error);
}

}  // namespace gd::picture
