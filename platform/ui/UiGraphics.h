#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ui/UiTypes.h"

class UiWindow;

// The image functions of the graphics framework, headless: data providers
// over files, PNG images known from their header (size only; the pixels
// are not decoded), and drawing contexts on a window that write what they
// draw into the window's draw log. They are found by their framework names
// (uiGraphicsFunction), as a program binds them when it is loaded:
//   "CGDataProviderCreateWithURL"      UiDataProvider* (const char* fileUrl)
//   "CGImageCreateWithPNGDataProvider" UiImage* (UiDataProvider*, const double* decode, bool interpolate, int intent)
//   "CGImageCreateWithJPEGDataProvider" the same; no JPEG is read here (null)
//   "CGImageGetWidth", "CGImageGetHeight" size_t (UiImage*)
//   "CGImageRelease"                   void (UiImage*)
//   "QDBeginCGContext"                 int32_t (UiWindow* port, UiContext** out)
//   "QDEndCGContext"                   int32_t (UiWindow* port, UiContext** context)
//   "CGDataProviderRelease"            void (UiDataProvider*)
//   "CGContextFlush"                   void (UiContext*)
//   "CGContextDrawImage"               void (UiContext*, UiRect, UiImage*)
//   "CGContextClearRect"               void (UiContext*, UiRect)
struct UiDataProvider;
struct UiImage;
struct UiContext;

using UiGraphicsFunction = void (*)();
// The function of that name, or null.
UiGraphicsFunction uiGraphicsFunction(const char* name);

// How many providers, images and contexts are alive (tests of releases).
int uiGraphicsObjectsAlive();

// The PNG's size from its header (the IHDR chunk that must come first);
// false for bytes that are not a PNG.
bool uiPngSize(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height);

// The types of the functions above.
using UiDataProviderCreateWithUrlFn = UiDataProvider* (*)(const char* fileUrl);
using UiImageCreateFn = UiImage* (*)(UiDataProvider* provider, const double* decode, bool interpolate, int intent);
using UiImageSizeFn = size_t (*)(UiImage* image);
using UiImageReleaseFn = void (*)(UiImage* image);
using UiBeginContextFn = int32_t (*)(UiWindow* port, UiContext** out);
using UiEndContextFn = int32_t (*)(UiWindow* port, UiContext** context);
using UiDataProviderReleaseFn = void (*)(UiDataProvider* provider);
using UiContextFlushFn = void (*)(UiContext* context);
using UiContextDrawImageFn = void (*)(UiContext* context, UiRect rect, UiImage* image);
using UiContextClearRectFn = void (*)(UiContext* context, UiRect rect);
