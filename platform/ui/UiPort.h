#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/UiTypes.h"

// A drawing surface of 8-bit grey pixels (0 black, 255 white): a window's
// port or an offscreen world. Its pixels are made on the first drawing.
class UiPort {
 public:
  UiPort() = default;
  UiPort(int32_t width, int32_t height) { resize(width, height); }

  void resize(int32_t width, int32_t height);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

  // Pixels outside the port read as white and are not written.
  uint8_t pixel(int32_t x, int32_t y) const;
  void setPixel(int32_t x, int32_t y, uint8_t value);
  // Fills the rectangle (within the port) with white.
  void erase(const UiRect& rect);
  // Copies the source rectangle of one port into the destination rectangle
  // of this one, scaled to it; with a mask (the size of the source), only
  // where the mask's pixel is black.
  void copyFrom(const UiPort& source, const UiRect& sourceRect, const UiRect& destRect, const UiPort* mask = nullptr);
  // How many pixels of the rectangle are darker than white.
  int64_t inkIn(const UiRect& rect) const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> pixels_;
};
