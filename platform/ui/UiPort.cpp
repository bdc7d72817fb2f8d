/*
 * Stores one byte a pixel, row after row. The rectangle methods clip their loops to the port, so a
 * rectangle may reach past its edges, and they leave out the rectangle's right column and bottom
 * row.
 */
#include "platform/ui/UiPort.h"

#include <algorithm>

void UiPort::resize(int32_t width, int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Old pixels are not kept: even a resize to the same size leaves the port all white.
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 255);
}

uint8_t UiPort::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 255;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void UiPort::setPixel(int32_t x, int32_t y, uint8_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = value;
}

void UiPort::erase(const UiRect& rect) {
  for (int32_t y = std::max(0, rect.top); y < std::min(height_, rect.bottom); ++y) {
    for (int32_t x = std::max(0, rect.left); x < std::min(width_, rect.right); ++x) setPixel(x, y, 255);
  }
}

void UiPort::copyFrom(const UiPort& source, const UiRect& s, const UiRect& d, const UiPort* mask) {
  if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0) return;
  for (int32_t y = std::max(0, d.top); y < std::min(height_, d.bottom); ++y) {
    // Measured from the unclipped top, so clipping does not shift the picture. A source 2 rows
    // high drawn 4 high reads rows 0, 0, 1, 1. The product is taken in 64 bits so that large
    // rectangles cannot overflow it.
    int32_t sy = s.top + static_cast<int32_t>(static_cast<int64_t>(y - d.top) * s.height() / d.height());
    for (int32_t x = std::max(0, d.left); x < std::min(width_, d.right); ++x) {
      int32_t sx = s.left + static_cast<int32_t>(static_cast<int64_t>(x - d.left) * s.width() / d.width());
      // The mask is read at source coordinates; outside its own size it reads as white, so nothing
      // is copied there.
      if (mask && mask->pixel(sx, sy) != 0) continue;
      setPixel(x, y, source.pixel(sx, sy));
    }
  }
}

int64_t UiPort::inkIn(const UiRect& rect) const {
  int64_t n = 0;
  for (int32_t y = std::max(0, rect.top); y < std::min(height_, rect.bottom); ++y) {
    for (int32_t x = std::max(0, rect.left); x < std::min(width_, rect.right); ++x) n += pixel(x, y) != 255;
  }
  return n;
}
