#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UiPort.h"
#include "platform/ui/UiTypes.h"

// Picture resources by number, in place of a bundle's resource file: the
// file "<id>.pgm" or "<id>.pbm" (netpbm grey map or bit map, text or
// binary) in the "Pictures" folder of the resources. A picture's frame is
// its size at the origin.

// The folder the pictures are read from (the resources' "Pictures" unless
// set; an empty text puts that back).
void uiSetPictureFolder(const std::string& folder);
std::string uiPictureFolder();

// The picture drawn into a new offscreen port of its frame's size; null
// when there is no such picture or it cannot be read.
std::unique_ptr<UiPort> uiLoadPicture(int16_t id, UiRect* frame);

// A netpbm image (P1, P2, P4 or P5) read into a port; false when the bytes
// are not one.
bool uiReadNetpbm(const std::string& bytes, UiPort* port);
