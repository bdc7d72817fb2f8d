#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/UiPort.h"
#include "platform/ui/UiTypes.h"

class UiWindow;

// Pictures drawn through a mask: the logo of the progress windows
// (pictures 133 and 134) and of the options panel (128 and 130).

// An offscreen world holding the picture resource drawn at its own frame
// (returned), or null when the picture or the world cannot be made.
std::unique_ptr<UiPort> pictToGWorld(int16_t pictureId, UiRect* frame);

// Erases the rectangle of the window's port and copies the picture into it
// through the mask (the mask's black pixels let the picture through); a
// missing mask draws the picture plainly, a missing picture draws nothing.
// What was drawn is written to the window's draw log.
void drawMaskedPict(int16_t pictureId, int16_t maskId, UiWindow* window, const UiRect& rect);
