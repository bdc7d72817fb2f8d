#pragma once

#include <functional>
#include <string>

class UiControl;

// Draws controls on a terminal: one line per control shown, with its value
// and whether it is enabled, the controls embedded in a group box or tab
// control indented below it:
//   [x] check box        (*) radio button        Pop-up: chosen item
//   Radio group: ( ) one  (*) two                [edit text]  [********]
//   <Push button>        static text             Tabs: [AAF]  OMF  XML
// A control that is not active ends in " (disabled)". Hidden controls and
// empty static texts are left out. An annotation (a caller's word about a
// control, such as the flag that sets it) is written at a column of its own.
class UiTextRenderer {
 public:
  using Annotation = std::function<std::string(const UiControl&)>;

  // The control and everything shown in it, each line ended by "\n".
  static std::string render(const UiControl& control, const Annotation& annotation = nullptr, int indent = 0);
  // The control's own line, without indentation, annotation or line end
  // (empty for a control that draws no line of its own).
  static std::string line(const UiControl& control);

  static constexpr int kAnnotationColumn = 48;
};
