/*
 * Turns a picture number into grey pixels. uiLoadPicture takes the folder from uiPictureFolder,
 * reads the whole file into memory and hands the bytes to uiReadNetpbm, which sizes the port and
 * sets it pixel by pixel. The folder is process-wide state, asked for at each load, so a change
 * takes effect from the next picture on.
 */
#include "platform/ui/UiPictures.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/PlatformFolders.h"

namespace {

std::string& folderSlot() {
  static std::string folder;
  return folder;
}

bool readFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

// Reads the next decimal number of a netpbm header, skipping blanks and
// comments; false at the end or on anything else.
bool nextNumber(const std::string& b, size_t* pos, long* value) {
  while (*pos < b.size()) {
    char c = b[*pos];
    if (c == '#') {
      while (*pos < b.size() && b[*pos] != '\n') ++*pos;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++*pos;
    } else {
      break;
    }
  }
  if (*pos >= b.size() || !std::isdigit(static_cast<unsigned char>(b[*pos]))) return false;
  long v = 0;
  while (*pos < b.size() && std::isdigit(static_cast<unsigned char>(b[*pos]))) {
    // The limit is tested after each digit, so v cannot pass 10000009 before a long number is
    // refused.
    v = v * 10 + (b[*pos] - '0');
    if (v > 1000000) return false;
    ++*pos;
  }
  *value = v;
  return true;
}

}  // namespace

void uiSetPictureFolder(const std::string& folder) { folderSlot() = folder; }

std::string uiPictureFolder() {
  if (!folderSlot().empty()) return folderSlot();
  std::string resources = platformResourceFolder();
  return resources.empty() ? std::string() : resources + "Pictures/";
}

bool uiReadNetpbm(const std::string& b, UiPort* port) {
  if (b.size() < 2 || b[0] != 'P') return false;
  char form = b[1];
  if (form != '1' && form != '2' && form != '4' && form != '5') return false;
  size_t pos = 2;
  long width = 0, height = 0, maxValue = 1;
  if (!nextNumber(b, &pos, &width) || !nextNumber(b, &pos, &height) || width <= 0 || height <= 0) return false;
  if (width * height > 4096L * 4096L) return false;
  bool bitmap = form == '1' || form == '4';
  // A bit map's header ends after the height; asking for a third number there would eat its first
  // pixels.
  if (!bitmap && (!nextNumber(b, &pos, &maxValue) || maxValue <= 0 || maxValue > 255)) return false;
  // Refusals above leave the port as it was; a failure below leaves it resized and perhaps partly
  // filled.
  port->resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (form == '1' || form == '2') {
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) {
        long v = 0;
        if (form == '1') {
          // Bit maps may run their digits together.
          while (pos < b.size() && b[pos] != '0' && b[pos] != '1') ++pos;
          if (pos >= b.size()) return false;
          v = b[pos++] == '1' ? 0 : 255;
        } else {
          if (!nextNumber(b, &pos, &v)) return false;
          // Stretches the file's range to 0..255: with a maxValue of 15, a 7 becomes 7 * 255 / 15
          // = 119.
          v = v * 255 / maxValue;
        }
        port->setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(v));
      }
    }
    return true;
  }
  ++pos;  // the one blank after the header
  // Packed rows are padded to whole bytes: a bit map 10 wide takes (10 + 7) / 8 = 2 bytes a row.
  size_t rowBytes = bitmap ? static_cast<size_t>((width + 7) / 8) : static_cast<size_t>(width);
  if (b.size() < pos + rowBytes * static_cast<size_t>(height)) return false;
  for (long y = 0; y < height; ++y) {
    const unsigned char* row = reinterpret_cast<const unsigned char*>(b.data() + pos + rowBytes * static_cast<size_t>(y));
    for (long x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit, and a set bit is black: x = 10 reads bit 5 of the
      // row's second byte.
      long v = bitmap ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255) : row[x] * 255 / maxValue;
      port->setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(v));
    }
  }
  return true;
}

std::unique_ptr<UiPort> uiLoadPicture(int16_t id, UiRect* frame) {
  std::string folder = uiPictureFolder();
  if (folder.empty()) return nullptr;
  std::string bytes;
  for (const char* ext : {".pgm", ".pbm"}) {
    // The number is joined straight onto the folder, so a folder that is set must end in its
    // separator. The grey map is tried first and wins when both files exist.
    if (!readFile(folder + std::to_string(id) + ext, &bytes)) continue;
    std::unique_ptr<UiPort> port(new UiPort());
    // A file that opens but cannot be decoded ends the search, so a bad ".pgm" is not made up for
    // by a good ".pbm".
    if (!uiReadNetpbm(bytes, port.get())) return nullptr;
    if (frame) *frame = UiRect{0, 0, port->height(), port->width()};
    return port;
  }
  return nullptr;
}
