/*
 * Loads a PNG, sizes a window to it and draws it there, either plainly or in a modal loop that a
 * click ends. The graphics calls go through one table shared by all objects and bound once, and a
 * step is skipped while its entry is null. Loading must come first, since show and showModal size
 * the window from the loaded image. The context that show opens lives until hide, while release
 * also gives up the handler, the image and the window.
 */
#include "plugin/DCGImage.h"

#include <cstring>

namespace {

// Positions in g_functions: a value added here needs its table row at the same place, or entry
// would cast another function to the wrong type.
enum FunctionIndex {
  ProviderCreateWithUrl,
  ImageCreateWithPng,
  ImageCreateWithJpeg,
  ImageGetWidth,
  ImageGetHeight,
  ImageRelease,
  BeginContext,
  EndContext,
  ProviderRelease,
  ContextFlush,
  ContextDrawImage,
  ContextClearRect,
  kFunctionCount
};

DCGImage::Function g_functions[kFunctionCount] = {
    {"CGDataProviderCreateWithURL", nullptr}, {"CGImageCreateWithPNGDataProvider", nullptr},
    {"CGImageCreateWithJPEGDataProvider", nullptr}, {"CGImageGetWidth", nullptr},
    {"CGImageGetHeight", nullptr}, {"CGImageRelease", nullptr},
    {"QDBeginCGContext", nullptr}, {"QDEndCGContext", nullptr},
    {"CGDataProviderRelease", nullptr}, {"CGContextFlush", nullptr},
    {"CGContextDrawImage", nullptr}, {"CGContextClearRect", nullptr},
};
bool g_bound = false;

// The caller must name the type that belongs to the entry, as nothing here checks it. An unbound
// entry comes back null, so callers test the result first.
template <typename F>
F entry(FunctionIndex i) {
  return reinterpret_cast<F>(g_functions[i].function);
}

// A path as a file URL: every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned bytes keep c >> 4 within 0 to 15 for bytes above 0x7F: 0xC3 gives "%C3", and a space
  // (0x20) gives "%20".
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c)) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

}  // namespace

void DCGImage::bindFunctions() {
  for (Function& f : g_functions) f.function = uiGraphicsFunction(f.name);
  // Set even when a name was not found, so later constructions neither repeat the lookup nor
  // overwrite an entry changed through functions().
  g_bound = true;
}

DCGImage::Function* DCGImage::functions(int* count) {
  if (!g_bound) bindFunctions();
  if (count) *count = kFunctionCount;
  return g_functions;
}

DCGImage::DCGImage(const std::string& resources) : resources_(resources) {
  if (!g_bound) bindFunctions();
  word_ = 0;
  clickProc_ = clickProc;
}

DCGImage::~DCGImage() {
  hide();
  release();
  word_ = 0;
}

UiImage* DCGImage::loadResource(const char* name) {
  if (!name || !*name) return nullptr;
  std::string folder = resources_;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return loadPNG(fileUrl(folder + name).c_str());
}

UiImage* DCGImage::loadPNG(const char* url) {
  auto create = entry<UiDataProviderCreateWithUrlFn>(ProviderCreateWithUrl);
  auto png = entry<UiImageCreateFn>(ImageCreateWithPng);
  if (!create || !png) return nullptr;
  UiDataProvider* provider = create(url);
  if (!provider) return nullptr;
  UiImage* image = png(provider, nullptr, false, 0);
  if (image) {
    // The old image goes only once its replacement exists, so a failed load leaves the current
    // picture and size in place. The object keeps the new image and releases it itself; the caller
    // only borrows the pointer.
    if (image_ && image_ != image) {
      if (auto release = entry<UiImageReleaseFn>(ImageRelease)) release(image_);
    }
    image_ = image;
    if (auto w = entry<UiImageSizeFn>(ImageGetWidth)) width_ = static_cast<float>(w(image));
    if (auto h = entry<UiImageSizeFn>(ImageGetHeight)) height_ = static_cast<float>(h(image));
  }
  if (auto release = entry<UiDataProviderReleaseFn>(ProviderRelease)) release(provider);
  return image;
}

void DCGImage::makeWindow() {
  // The window takes the image's size: without an image there is none to
  // make (a window made before the image would keep no size at all).
  if (!image_) return;
  int32_t w = static_cast<int32_t>(width_), h = static_cast<int32_t>(height_);
  if (!window_) {
    // UiRect runs top, left, bottom, right, hence height before width. The attributes are read
    // only here, so setAttributes does not change a window already made.
    window_ = new UiWindow(kWindowName, UiRect{0, 0, h, w}, attributes_);
  } else if (window_->bounds().width() != w || window_->bounds().height() != h) {
    const UiRect& b = window_->bounds();
    window_->setBounds(UiRect{b.top, b.left, b.top + h, b.left + w});
  }
}

void DCGImage::draw(UiContext* context, const UiRect& rect, UiImage* image) {
  if (!context || !image) return;
  if (auto clear = entry<UiContextClearRectFn>(ContextClearRect)) clear(context, rect);
  if (auto drawImage = entry<UiContextDrawImageFn>(ContextDrawImage)) drawImage(context, rect, image);
  if (auto flush = entry<UiContextFlushFn>(ContextFlush)) flush(context);
}

int32_t DCGImage::show(int32_t position) {
  makeWindow();
  if (!image_ || !window_) return -1;
  if (!context_) {
    // Fills context_, which later calls reuse until hide ends it. With the entry unbound it stays
    // null, draw does nothing and show still returns 0.
    if (auto begin = entry<UiBeginContextFn>(BeginContext)) begin(window_, &context_);
  }
  if (position == 1) window_->centreOnScreen();
  window_->show();
  window_->log("show with the zoom transition");
  UiRect r{0, 0, static_cast<int32_t>(height_), static_cast<int32_t>(width_)};
  draw(context_, r, image_);
  return 0;
}

int32_t DCGImage::clickProc(UiEvent& event, void* self) {
  DCGImage* image = static_cast<DCGImage*>(self);
  if (event.kind == UiEventControlClick || event.kind == UiEventControlHit) {
    if (image->window_) image->window_->endModal(0);
    return kUiEventHandled;
  }
  return kUiEventNotHandled;
}

int32_t DCGImage::showModal(int32_t position) {
  makeWindow();
  // The handler outlives the modal loop, so a second call answers -1 until release has cleared
  // clickHandler_.
  if (!image_ || !window_ || clickHandler_) return -1;
  rootControl_ = window_->root();
  clickHandler_ = window_->installHandler(rootControl_, UiEventControlHit | UiEventControlClick, clickProc_, this);
  int32_t status = show(position);
  if (status != 0) return status;
  window_->runModal();
  return 0;
}

int32_t DCGImage::hide() {
  if (window_) window_->hide();
  if (context_) {
    if (auto end = entry<UiEndContextFn>(EndContext)) end(window_, &context_);
    context_ = nullptr;
  }
  return 0;
}

void DCGImage::release() {
  if (window_) {
    window_->endModal(0);
    if (clickHandler_) window_->removeHandler(clickHandler_);
  }
  clickHandler_ = 0;
  rootControl_ = nullptr;
  if (image_) {
    if (auto release = entry<UiImageReleaseFn>(ImageRelease)) release(image_);
    image_ = nullptr;
  }
  // hide passes window_ to EndContext, so it has to run before the window is deleted.
  hide();
  delete window_;
  window_ = nullptr;
}
