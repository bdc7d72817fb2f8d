#pragma once

#include <cstdint>
#include <string>

// The values shared by the headless windows and controls: four-char codes,
// rectangles, control identifiers and kinds, fonts, modifier keys and event
// kinds. The numbers follow the Mac toolbox where the program branches on
// them (modifier bits, the "not handled" result).

// A four-char code from its text: the first character in the most
// significant byte.
constexpr uint32_t uiCode(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}
// The four characters of a code ("mtab"); a byte outside printable ASCII
// shows as "?".
std::string uiCodeText(uint32_t code);

struct UiRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const UiRect& o) const {
    return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
  }
  bool operator!=(const UiRect& o) const { return !(*this == o); }
  // "top,left,bottom,right", as the draw log writes rectangles.
  std::string text() const;
};

// A control's identifier: a signature and a number ({'sttt', 110}).
struct UiControlId {
  uint32_t signature = 0;
  int32_t id = 0;
  bool operator==(const UiControlId& o) const { return signature == o.signature && id == o.id; }
  bool operator!=(const UiControlId& o) const { return !(*this == o); }
  std::string text() const;  // "'sttt' 110"
};

enum class UiControlKind {
  UserPane,       // a plain view that holds others (also a window's root)
  GroupBox,       // a titled frame around others
  StaticText,
  EditText,       // an editable text field
  PasswordField,  // an editable field that never shows its text
  CheckBox,       // value 0 or 1
  RadioButton,    // value 0 or 1
  RadioGroup,     // holds radio buttons; value = the chosen one (1-based), 0 none
  PopupButton,    // a menu of items; value = the chosen item (1-based)
  PushButton,
  TabControl,     // tabs (value 1-based) over panes embedded in it
  Picture,        // shows a picture
};
const char* uiKindName(UiControlKind kind);

enum class UiFont { System, SmallSystem, MiniSystem };
enum class UiJustify { Left, Center, Right };

// Keyboard modifiers of an event.
enum UiModifier : uint32_t {
  UiCmdKey = 0x100,
  UiShiftKey = 0x200,
  UiOptionKey = 0x800,
  UiControlKey = 0x1000,
};

// Event kinds, as bits so that one handler can take several.
enum UiEventKind : uint32_t {
  UiEventControlHit = 0x1,       // a control was clicked and changed
  UiEventControlClick = 0x2,     // a mouse-down in a control, before tracking
  UiEventControlDraw = 0x4,      // a control is to be drawn
  UiEventCommandProcess = 0x8,   // a command from a control or a menu
  UiEventKeyDown = 0x10,         // a key typed into a control
};

// What an event handler answers: handled, or passed on to the next one.
enum : int32_t {
  kUiEventHandled = 0,
  kUiEventNotHandled = -9874,
  kUiUserCanceled = -128,
};
