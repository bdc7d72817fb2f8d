/*
 * Stands in for the framework's image calls without drawing pixels. A file URL becomes a provider
 * holding the file's bytes, a PNG provider becomes an image holding just a size, and a context
 * turns drawing calls into lines of its window's log. Callers reach these functions through
 * uiGraphicsFunction. Successful creations raise one shared counter and the matching releases
 * lower it, so a balanced program returns it to its starting value.
 */
#include "platform/ui/UiGraphics.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/UiWindow.h"

struct UiDataProvider {
  std::vector<uint8_t> bytes;
};
struct UiImage {
  uint32_t width = 0;
  uint32_t height = 0;
};
struct UiContext {
  UiWindow* window = nullptr;
};

namespace {

// Shared by providers, images and contexts, and changed without locking.
int g_alive = 0;

// Answers -1 for anything else, including the terminating zero. The escape test below relies on
// that: after a lone "%" at the end it stops at p[1] and never reads past the string.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file://" URL, its escapes decoded; empty for any other.
std::string pathOfFileUrl(const char* url) {
  if (!url || std::strncmp(url, "file://", 7) != 0) return std::string();
  std::string path;
  for (const char* p = url + 7; *p; ++p) {
    // Only a raw mark ends the path. An escaped one, such as "%23", is decoded below and stays
    // part of the file name.
    if (*p == '#' || *p == '?') break;
    if (*p == '%' && hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0) {
      path.push_back(static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2])));
      p += 2;
    } else {
      path.push_back(*p);
    }
  }
  // "file://localhost/..." names the same file as "file:///...".
  if (path.compare(0, 10, "localhost/") == 0) path.erase(0, 9);
  return path.empty() || path[0] != '/' ? std::string() : path;
}

UiDataProvider* providerCreateWithUrl(const char* url) {
  std::string path = pathOfFileUrl(url);
  if (path.empty()) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream s;
  // The whole file is read now, so later changes to it do not reach the provider.
  s << in.rdbuf();
  std::string bytes = s.str();
  UiDataProvider* p = new UiDataProvider;
  p->bytes.assign(bytes.begin(), bytes.end());
  ++g_alive;
  return p;
}

// The image copies the size and keeps no link to the provider, which can be released first. The
// decode, interpolation and intent arguments have no effect.
UiImage* imageCreateWithPng(UiDataProvider* provider, const double*, bool, int) {
  if (!provider) return nullptr;
  uint32_t w = 0, h = 0;
  if (!uiPngSize(provider->bytes.data(), provider->bytes.size(), &w, &h)) return nullptr;
  UiImage* image = new UiImage;
  image->width = w;
  image->height = h;
  ++g_alive;
  return image;
}

UiImage* imageCreateWithJpeg(UiDataProvider*, const double*, bool, int) { return nullptr; }

size_t imageWidth(UiImage* image) { return image ? image->width : 0; }
size_t imageHeight(UiImage* image) { return image ? image->height : 0; }

void imageRelease(UiImage* image) {
  if (!image) return;
  delete image;
  --g_alive;
}

void providerRelease(UiDataProvider* provider) {
  if (!provider) return;
  delete provider;
  --g_alive;
}

// On success the caller owns the context and must hand it to endContext; on -50 nothing is written
// to *out.
int32_t beginContext(UiWindow* port, UiContext** out) {
  if (!port || !out) return -50;
  *out = new UiContext{port};
  ++g_alive;
  return 0;
}

// The caller's pointer is cleared, so ending the same context twice through it answers -50 and
// leaves the count right.
int32_t endContext(UiWindow*, UiContext** context) {
  if (!context || !*context) return -50;
  delete *context;
  *context = nullptr;
  --g_alive;
  return 0;
}

void contextFlush(UiContext* context) {
  if (context && context->window) context->window->log("flush");
}

void contextDrawImage(UiContext* context, UiRect rect, UiImage* image) {
  if (!context || !context->window || !image) return;
  context->window->log("image " + std::to_string(image->width) + "x" + std::to_string(image->height) + " in " +
                       rect.text());
}

void contextClearRect(UiContext* context, UiRect rect) {
  if (!context || !context->window) return;
  // Unlike an image, which is only logged, a clear also erases the rectangle in the window's port.
  context->window->log("clear " + rect.text());
  context->window->port().erase(rect);
}

// Naming F at the call makes the compiler check each function against its published type before
// that type is erased. Callers must cast back to the same type before calling.
template <typename F>
UiGraphicsFunction fn(F f) {
  return reinterpret_cast<UiGraphicsFunction>(f);
}

}  // namespace

bool uiPngSize(const uint8_t* b, size_t size, uint32_t* width, uint32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, and 4 each for
  // width and height.
  if (!b || size < 24 || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const uint8_t* p) {
    // PNG numbers are big-endian: the bytes 00 00 02 80 give 640. Widening before the shift keeps
    // a high first byte out of the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  // The chunk must claim at least the 8 bytes that hold the two sizes.
  if (be32(b + 8) < 8) return false;
  uint32_t w = be32(b + 16), h = be32(b + 20);
  // PNG allows neither zero nor more than 31 bits. The outputs are written only after this test,
  // so a false answer leaves them alone.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  *width = w;
  *height = h;
  return true;
}

UiGraphicsFunction uiGraphicsFunction(const char* name) {
  struct Entry {
    const char* name;
    UiGraphicsFunction function;
  };
  static const Entry kTable[] = {
      {"CGDataProviderCreateWithURL", fn<UiDataProviderCreateWithUrlFn>(providerCreateWithUrl)},
      {"CGImageCreateWithPNGDataProvider", fn<UiImageCreateFn>(imageCreateWithPng)},
      {"CGImageCreateWithJPEGDataProvider", fn<UiImageCreateFn>(imageCreateWithJpeg)},
      {"CGImageGetWidth", fn<UiImageSizeFn>(imageWidth)},
      {"CGImageGetHeight", fn<UiImageSizeFn>(imageHeight)},
      {"CGImageRelease", fn<UiImageReleaseFn>(imageRelease)},
      {"QDBeginCGContext", fn<UiBeginContextFn>(beginContext)},
      {"QDEndCGContext", fn<UiEndContextFn>(endContext)},
      {"CGDataProviderRelease", fn<UiDataProviderReleaseFn>(providerRelease)},
      {"CGContextFlush", fn<UiContextFlushFn>(contextFlush)},
      {"CGContextDrawImage", fn<UiContextDrawImageFn>(contextDrawImage)},
      {"CGContextClearRect", fn<UiContextClearRectFn>(contextClearRect)},
  };
  if (!name) return nullptr;
  for (const Entry& e : kTable) {
    // Names match exactly, including case; an unknown one falls through to null, which the caller
    // must check before calling.
    if (std::strcmp(e.name, name) == 0) return e.function;
  }
  return nullptr;
}

int uiGraphicsObjectsAlive() { return g_alive; }
