/*
 * Keeps a tree of controls in which parents own their children and only the root knows its window.
 * Everything that needs the window or an inherited state walks up the parent links, while searches
 * walk down. Value changes made through the setters end in setValue, so the value stays inside the
 * range when either bound or the menu changes.
 */
#include "platform/ui/UiControl.h"

#include <algorithm>

#include "platform/ui/UiWindow.h"

UiControl::UiControl(UiControlKind kind, UiControlId id, uint32_t command) : kind_(kind), id_(id), command_(command) {
  // Other kinds start with the range 0 to 0, so their value stays 0 until a maximum is set.
  if (kind == UiControlKind::CheckBox || kind == UiControlKind::RadioButton) maximum_ = 1;
}

UiControl::~UiControl() {
  // Must run while parent_ is still set, because window() climbs through it to reach the root. The
  // children are destroyed in this body for the same reason.
  if (UiWindow* w = window()) w->forgetControl(this);
  // Children go first, each forgetting itself.
  while (!children_.empty()) children_.pop_back();
}

void UiControl::setValue(int32_t value) { value_ = std::max(minimum_, std::min(maximum_, value)); }

// A bound that crosses the other drags it along: with the range 0 to 3, a minimum of 5 gives 5 to
// 5 and the value becomes 5.
void UiControl::setMinimum(int32_t minimum) {
  minimum_ = minimum;
  if (maximum_ < minimum_) maximum_ = minimum_;
  setValue(value_);
}

void UiControl::setMaximum(int32_t maximum) {
  maximum_ = maximum;
  if (minimum_ > maximum_) minimum_ = maximum_;
  setValue(value_);
}

bool UiControl::isActive() const {
  for (const UiControl* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

bool UiControl::isShown() const {
  for (const UiControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

UiWindow* UiControl::window() const {
  const UiControl* c = this;
  while (c->parent_) c = c->parent_;
  return c->window_;
}

UiControl* UiControl::add(UiControlKind kind, UiControlId id, uint32_t command) {
  return adopt(std::unique_ptr<UiControl>(new UiControl(kind, id, command)));
}

// Takes ownership, and the returned pointer stays valid while the child remains in the tree. A
// null child is answered with null.
UiControl* UiControl::adopt(std::unique_ptr<UiControl> child) {
  if (!child) return nullptr;
  child->parent_ = this;
  // Only a root may carry a window; a child finds its own through the root.
  child->window_ = nullptr;
  children_.push_back(std::move(child));
  // A radio group's range is its buttons.
  if (kind_ == UiControlKind::RadioGroup && children_.back()->kind_ == UiControlKind::RadioButton) {
    // Recounts direct children of the button kind only, so three buttons and a label give a
    // maximum of 3.
    int buttons = 0;
    for (const auto& c : children_) buttons += c->kind_ == UiControlKind::RadioButton;
    setMaximum(buttons);
  }
  return children_.back().get();
}

std::unique_ptr<UiControl> UiControl::release(UiControl* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() != child) continue;
    // The window forgets the child before it leaves, since the caller may destroy it once it is
    // detached and it could no longer find this window by itself.
    if (UiWindow* w = window()) w->forgetControl(child);
    std::unique_ptr<UiControl> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
  }
  return nullptr;
}

UiControl* UiControl::childAt(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)].get() : nullptr;
}

int UiControl::position() const {
  if (!parent_) return 0;
  for (int i = 0; i < parent_->childCount(); ++i) {
    if (parent_->children_[static_cast<size_t>(i)].get() == this) return i + 1;
  }
  return 0;
}

void UiControl::setMenuItems(const std::vector<std::string>& items) {
  menu_ = items;
  // Menu values count from 1, with 0 for no choice. A shorter menu pulls the value down: value 4
  // with two new items becomes 2.
  setMinimum(0);
  setMaximum(static_cast<int32_t>(menu_.size()));
}

void UiControl::appendMenuItem(const std::string& item) {
  menu_.push_back(item);
  setMaximum(static_cast<int32_t>(menu_.size()));
}

void UiControl::clearMenu() {
  menu_.clear();
  setMaximum(0);
}

std::string UiControl::chosenItem() const {
  // Value 1 picks menu_[0]; the test against the size also covers a maximum raised beyond the
  // menu.
  return value_ >= 1 && static_cast<size_t>(value_) <= menu_.size() ? menu_[static_cast<size_t>(value_ - 1)]
                                                                    : std::string();
}

void UiControl::validate() {
  if (validator_) validator_(*this, validatorData_);
}

bool UiControl::filterKey(char code, uint32_t modifiers) {
  return !keyFilter_ || keyFilter_(*this, code, modifiers, keyFilterData_);
}

// A control is tested before its children, and children in order, so with duplicate identifiers
// the first in that order wins.
UiControl* UiControl::find(const UiControlId& id) {
  if (id_ == id) return this;
  for (const auto& c : children_) {
    if (UiControl* found = c->find(id)) return found;
  }
  return nullptr;
}

UiControl* UiControl::findByCommand(uint32_t command, const UiControl* excluded) {
  // Only the excluded control itself is passed over; the controls inside it are still searched.
  if (this != excluded && command_ == command) return this;
  for (const auto& c : children_) {
    if (UiControl* found = c->findByCommand(command, excluded)) return found;
  }
  return nullptr;
}
