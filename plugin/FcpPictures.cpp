/*
 * Loads picture resources into offscreen worlds and copies them into a window's port, through a
 * mask where one fits.
 */
#include "plugin/FcpPictures.h"

#include <string>

#include "platform/ui/UiPictures.h"
#include "platform/ui/UiWindow.h"

std::unique_ptr<UiPort> pictToGWorld(int16_t pictureId, UiRect* frame) {
  UiRect r;
  std::unique_ptr<UiPort> world = uiLoadPicture(pictureId, &r);
  if (!world || world->isEmpty()) return nullptr;
  if (frame) *frame = r;
  return world;
}

void drawMaskedPict(int16_t pictureId, int16_t maskId, UiWindow* window, const UiRect& rect) {
  if (!window) return;
  UiRect frame;
  std::unique_ptr<UiPort> picture = pictToGWorld(pictureId, &frame);
  // Leaving before the erase keeps what the window already shows.
  if (!picture) return;
  UiRect maskFrame;
  std::unique_ptr<UiPort> mask = pictToGWorld(maskId, &maskFrame);
  UiPort& port = window->port();
  if (port.isEmpty()) port.resize(window->bounds().width(), window->bounds().height());
  port.erase(rect);
  window->log("erase " + rect.text());
  // One source rectangle serves both picture and mask, so their frames must agree in all four
  // edges; a mask of another frame is treated like a missing one.
  if (mask && maskFrame == frame) {
    port.copyFrom(*picture, frame, rect, mask.get());
    window->log("picture " + std::to_string(pictureId) + " through mask " + std::to_string(maskId) + " in " +
                rect.text());
  } else {
    port.copyFrom(*picture, frame, rect);
    window->log("picture " + std::to_string(pictureId) + " in " + rect.text());
  }
}
