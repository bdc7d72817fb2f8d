#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiControl.h"
#include "platform/ui/UiPort.h"
#include "platform/ui/UiTypes.h"

// An event on its way to the handlers: the control it is about, the
// command (command-process events; else the control's command), the
// keyboard modifiers, and the key of a key-down event.
struct UiEvent {
  UiEventKind kind = UiEventControlHit;
  UiControl* control = nullptr;
  uint32_t command = 0;
  uint32_t modifiers = 0;
  bool fromMenu = false;  // a command chosen from a menu, not sent by a control
  char key = 0;
};

// An event handler: kUiEventHandled ends the event, kUiEventNotHandled
// passes it on to the next handler.
using UiEventProc = int32_t (*)(UiEvent& event, void* userData);

// A headless window: a tree of controls under a root view, the handlers
// installed on its controls, its visible and front states, a modal loop
// and a draw log. There is no screen: the user is played by a modal driver
// (the command line's flags, or a test's script) that clicks controls and
// types keys through this interface.
//
// Events start at their control and go up through the controls it is
// embedded in to the window; at each step the handlers installed there are
// asked, the one installed last first, until one handles the event.
class UiWindow {
 public:
  using HandlerRef = uint64_t;
  // Plays the user of a window in its modal loop; it returns when the loop
  // has ended (or when it has nothing more to do, which ends the loop as
  // cancelled).
  using ModalDriver = std::function<void(UiWindow&)>;
  // Sees a mouse-down before the control tracks it; true when it dealt
  // with it (tracking the control itself when it wants to).
  using MouseDownFilter = std::function<bool(UiControl* control, uint32_t modifiers, int32_t part)>;

  explicit UiWindow(const std::string& name, const UiRect& bounds = {}, uint32_t attributes = 0);
  ~UiWindow();
  UiWindow(const UiWindow&) = delete;
  UiWindow& operator=(const UiWindow&) = delete;

  const std::string& name() const { return name_; }
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  uint32_t attributes() const { return attributes_; }
  UiControl* root() { return root_.get(); }

  const UiRect& bounds() const { return bounds_; }
  void setBounds(const UiRect& bounds);
  void moveTo(int32_t top, int32_t left);
  void centreOver(const UiWindow& other);
  void centreOnScreen();

  void show();
  void hide();
  // Brings the window to the front and makes it the one that takes keys.
  void select();
  bool isVisible() const { return visible_; }
  bool isFront() const;

  void setDefaultButton(UiControl* button) { defaultButton_ = button; }
  void setCancelButton(UiControl* button) { cancelButton_ = button; }
  UiControl* defaultButton() const { return defaultButton_; }
  UiControl* cancelButton() const { return cancelButton_; }

  // Handlers of the event kinds (bits) on a control of this window, or on
  // the window itself (null target).
  HandlerRef installHandler(UiControl* target, uint32_t kinds, UiEventProc proc, void* userData);
  bool removeHandler(HandlerRef ref);
  int handlerCount() const { return static_cast<int>(handlers_.size()); }
  // Sends an event up from its control; answers the handler's result, or
  // kUiEventNotHandled.
  int32_t dispatch(UiEvent& event);

  // A mouse click on a control, as the user makes it: refused (false) when
  // the control is not in this window or is disabled or hidden; else the
  // mouse-down filter sees it first, then the control tracks it. part
  // chooses the item of a pop-up button, the button of a radio group or
  // the tab of a tab control (1-based).
  bool click(UiControl* control, uint32_t modifiers = 0, int32_t part = 0);
  // The control's own tracking of a click: a control-click event (handled
  // stops it), the control's new value (a check box toggles, a radio button
  // turns on, a pop-up, radio group or tab control takes the part), then a
  // control-hit event and, for a control with a command, a command-process
  // event. False when the part is not one of the control's.
  bool track(UiControl* control, uint32_t modifiers, int32_t part);
  // A command from a control (or, with none, from a menu).
  int32_t sendCommand(uint32_t command, UiControl* from, uint32_t modifiers = 0);
  void setMouseDownFilter(MouseDownFilter filter) { mouseDownFilter_ = std::move(filter); }

  // Keys typed into an edit field: a key-down event to the handlers, then
  // the field's key filter; a key that passes changes the text (8 deletes
  // the last character, 28 to 31 move the caret and change nothing, others
  // are appended). False when the field is not active or the key was
  // blocked.
  bool typeKey(UiControl* field, char code, uint32_t modifiers = 0);
  // Text pasted into a field: replaces its text without the key filter.
  bool paste(UiControl* field, const std::string& text);

  // Drawing: a control-draw event for the control (and everything shown in
  // it); a control no handler draws is logged as drawn plainly.
  void draw(UiControl* control);
  void log(const std::string& line) { drawLog_.push_back(line); }
  const std::vector<std::string>& drawLog() const { return drawLog_; }
  void clearDrawLog() { drawLog_.clear(); }
  UiPort& port() { return port_; }

  // The modal loop: the process's modal driver plays the user until the
  // loop ends; answers the result given to endModal, or kUiUserCanceled
  // when the driver left without ending it.
  int runModal();
  void endModal(int result);
  bool inModalLoop() const { return modal_ && !ended_; }

  // The process's modal driver (none: every modal loop ends at once).
  // Answers the driver it replaces, so that a driver can hand on windows
  // it does not know.
  static ModalDriver setModalDriver(ModalDriver driver);
  static const ModalDriver& modalDriver();

  // The object the window belongs to (a dialog), for drivers that need it.
  void* owner() const { return owner_; }
  void setOwner(void* owner) { owner_ = owner; }

  // The main screen's size, for centring.
  static UiRect mainScreen();

 private:
  friend class UiControl;
  struct Handler {
    HandlerRef ref;
    UiControl* target;
    uint32_t kinds;
    UiEventProc proc;
    void* userData;
  };
  bool holds(const UiControl* control) const;
  void forgetControl(UiControl* control);
  void drawTree(UiControl* control);

  std::string name_;
  std::string title_;
  UiRect bounds_;
  uint32_t attributes_;
  std::unique_ptr<UiControl> root_;
  bool visible_ = false;
  bool closing_ = false;
  UiControl* defaultButton_ = nullptr;
  UiControl* cancelButton_ = nullptr;
  std::vector<Handler> handlers_;
  HandlerRef nextRef_ = 1;
  MouseDownFilter mouseDownFilter_;
  std::vector<std::string> drawLog_;
  UiPort port_;
  bool modal_ = false;
  bool ended_ = false;
  int modalResult_ = 0;
  void* owner_ = nullptr;
};
