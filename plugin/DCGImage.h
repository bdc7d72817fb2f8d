#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/UiGraphics.h"
#include "platform/ui/UiWindow.h"
#include "share/RootObject.h"

// A PNG picture shown in a borderless window until the user clicks it (the
// about picture of the options panel). It works through twelve image
// functions of the graphics framework kept in a table of {name, function}
// pairs, bound by name when first needed; every step that needs one runs
// only when its entry is bound (the JPEG entry is never used).
class DCGImage : public RootObject {
 public:
  // The window attribute of the standard event handler.
  static constexpr uint32_t kStandardHandlerAttribute = 0x2000000;
  static constexpr const char* kWindowName = "DCGImage";

  // resources: the folder (POSIX path) that holds the pictures.
  explicit DCGImage(const std::string& resources);
  ~DCGImage() override;

  bool isAvailable() const { return true; }
  // Shows the window (position 1: centred on the main screen) and draws
  // the image: 0, or -1 without image or window.
  int32_t show(int32_t position);
  // The same as a modal window that a click closes: 0, a platform error, or
  // -1 without image or window or with a click handler already installed.
  int32_t showModal(int32_t position);
  int32_t hide();
  // Ends a running modal loop, removes the handler, releases the image and
  // hides and disposes of the window.
  void release();
  UiImage* loadPNG(const char* url);
  // A picture of the resources folder by file name.
  UiImage* loadResource(const char* name);
  void draw(UiContext* context, const UiRect& rect, UiImage* image);

  void setAttributes(uint32_t attributes) { attributes_ = attributes; }
  uint32_t attributes() const { return attributes_; }
  UiWindow* window() const { return window_; }
  float width() const { return width_; }
  float height() const { return height_; }

  // The table of image functions.
  struct Function {
    const char* name;
    UiGraphicsFunction function;
  };
  // The table, bound on first use; a test may unbind an entry.
  static Function* functions(int* count);
  static void bindFunctions();

 private:
  static int32_t clickProc(UiEvent& event, void* self);
  void makeWindow();

  uint32_t word_ = 0;
  std::string resources_;
  UiImage* image_ = nullptr;
  UiWindow* window_ = nullptr;
  UiContext* context_ = nullptr;
  float width_ = 0;
  float height_ = 0;
  uint32_t attributes_ = 0;
  UiControl* rootControl_ = nullptr;
  UiEventProc clickProc_ = nullptr;
  UiWindow::HandlerRef clickHandler_ = 0;
};
