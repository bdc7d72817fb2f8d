#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

class UiWindow;

// One control of a headless window: a node of the window's tree of
// controls with its kind, identifier, command, value and range, enabled and
// visible states, text (title or content) with font and justification,
// bounds, and the menu items of a pop-up button. A control owns the
// controls embedded in it.
//
// A control is active when it and every control it is embedded in are
// enabled, and shown when it and all of them are visible; only an active,
// shown control takes clicks and keys.
class UiControl {
 public:
  // A key filter answers whether the key may reach the field's text.
  using KeyFilter = bool (*)(UiControl& field, char code, uint32_t modifiers, void* userData);
  // A validator corrects a field's text (called by validate()).
  using Validator = void (*)(UiControl& field, void* userData);

  explicit UiControl(UiControlKind kind, UiControlId id = {}, uint32_t command = 0);
  ~UiControl();
  UiControl(const UiControl&) = delete;
  UiControl& operator=(const UiControl&) = delete;

  UiControlKind kind() const { return kind_; }
  const UiControlId& id() const { return id_; }
  uint32_t command() const { return command_; }
  void setCommand(uint32_t command) { command_ = command; }

  int32_t value() const { return value_; }
  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }
  // The value is kept within the range.
  void setValue(int32_t value);
  void setMinimum(int32_t minimum);
  void setMaximum(int32_t maximum);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isActive() const;
  bool isVisible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  bool isShown() const;

  const std::string& text() const { return text_; }
  void setText(const std::string& text) { text_ = text; }
  UiFont font() const { return font_; }
  bool isBold() const { return bold_; }
  void setFont(UiFont font, bool bold) {
    font_ = font;
    bold_ = bold;
  }
  UiJustify justification() const { return justify_; }
  void setJustification(UiJustify justify) { justify_ = justify; }

  const UiRect& bounds() const { return bounds_; }
  void setBounds(const UiRect& bounds) { bounds_ = bounds; }

  // The control it is embedded in (null for a window's root or a control
  // not yet embedded), and the window that holds it.
  UiControl* parent() const { return parent_; }
  UiWindow* window() const;

  // Embeds a new control (or one taken out of another tree) as the last
  // child; answers it.
  UiControl* add(UiControlKind kind, UiControlId id = {}, uint32_t command = 0);
  UiControl* adopt(std::unique_ptr<UiControl> child);
  // Takes a child out of this control (null when it is not one).
  std::unique_ptr<UiControl> release(UiControl* child);
  int childCount() const { return static_cast<int>(children_.size()); }
  UiControl* childAt(int index) const;  // from 0; null outside
  // The 1-based position among the parent's children (0 for a root).
  int position() const;

  // The menu of a pop-up button; setting it makes the maximum the count.
  const std::vector<std::string>& menuItems() const { return menu_; }
  void setMenuItems(const std::vector<std::string>& items);
  void appendMenuItem(const std::string& item);
  void clearMenu();
  // The text of the chosen item (empty when none).
  std::string chosenItem() const;

  void setKeyFilter(KeyFilter filter, void* userData) {
    keyFilter_ = filter;
    keyFilterData_ = userData;
  }
  KeyFilter keyFilter() const { return keyFilter_; }
  void setValidator(Validator validator, void* userData) {
    validator_ = validator;
    validatorData_ = userData;
  }
  Validator validator() const { return validator_; }
  // Runs the validator, when there is one.
  void validate();
  // Passes a key through the key filter (true when there is none).
  bool filterKey(char code, uint32_t modifiers);

  // Depth-first searches of this control and everything embedded in it.
  UiControl* find(const UiControlId& id);
  UiControl* findByCommand(uint32_t command, const UiControl* excluded = nullptr);

  // A word for the control's owner.
  uintptr_t refCon() const { return refCon_; }
  void setRefCon(uintptr_t value) { refCon_ = value; }

 private:
  friend class UiWindow;

  UiControlKind kind_;
  UiControlId id_;
  uint32_t command_;
  int32_t value_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  bool enabled_ = true;
  bool visible_ = true;
  std::string text_;
  UiFont font_ = UiFont::System;
  bool bold_ = false;
  UiJustify justify_ = UiJustify::Left;
  UiRect bounds_;
  UiControl* parent_ = nullptr;
  UiWindow* window_ = nullptr;  // set on a window's root
  std::vector<std::unique_ptr<UiControl>> children_;
  std::vector<std::string> menu_;
  KeyFilter keyFilter_ = nullptr;
  void* keyFilterData_ = nullptr;
  Validator validator_ = nullptr;
  void* validatorData_ = nullptr;
  uintptr_t refCon_ = 0;
};
