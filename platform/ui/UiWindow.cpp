/*
 * Runs a window without a screen. click checks that the control can be used and offers the click
 * to the filter; track then changes the value and reports it through dispatch, which climbs from
 * the control to the window. Keys, commands and drawing send their events by the same route. The
 * front window and the modal driver are shared by the process; handlers, the draw log and the
 * modal state belong to one window. runModal hands the window to the driver, and endModal just
 * records the result that runModal answers once the driver returns.
 */
#include "platform/ui/UiWindow.h"

#include <algorithm>
#include <cstdio>

namespace {

UiWindow::ModalDriver& driverSlot() {
  static UiWindow::ModalDriver driver;
  return driver;
}

// The window brought to the front last (null when it went away).
UiWindow*& frontWindow() {
  static UiWindow* front = nullptr;
  return front;
}

bool isField(const UiControl* c) {
  return c->kind() == UiControlKind::EditText || c->kind() == UiControlKind::PasswordField;
}

}  // namespace

std::string uiCodeText(uint32_t code) {
  std::string s(4, '?');
  for (int i = 0; i < 4; ++i) {
    // Shifts of 24, 16, 8 and 0 take the most significant byte first: 0x6D746162 gives "mtab".
    unsigned char c = static_cast<unsigned char>(code >> (24 - 8 * i));
    if (c >= 0x20 && c < 0x7F) s[static_cast<size_t>(i)] = static_cast<char>(c);
  }
  return s;
}

std::string UiRect::text() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", top, left, bottom, right);
  return buf;
}

std::string UiControlId::text() const { return "'" + uiCodeText(signature) + "' " + std::to_string(id); }

const char* uiKindName(UiControlKind kind) {
  switch (kind) {
    case UiControlKind::UserPane: return "user pane";
    case UiControlKind::GroupBox: return "group box";
    case UiControlKind::StaticText: return "static text";
    case UiControlKind::EditText: return "edit text";
    case UiControlKind::PasswordField: return "password field";
    case UiControlKind::CheckBox: return "check box";
    case UiControlKind::RadioButton: return "radio button";
    case UiControlKind::RadioGroup: return "radio group";
    case UiControlKind::PopupButton: return "pop-up button";
    case UiControlKind::PushButton: return "push button";
    case UiControlKind::TabControl: return "tab control";
    case UiControlKind::Picture: return "picture";
  }
  return "control";
}

UiWindow::UiWindow(const std::string& name, const UiRect& bounds, uint32_t attributes)
    : name_(name), title_(name), bounds_(bounds), attributes_(attributes),
      root_(new UiControl(UiControlKind::UserPane)) {
  root_->window_ = this;
  // The root starts at 0,0 wherever the window stands, which is why moveTo need not touch it.
  root_->setBounds(UiRect{0, 0, bounds.height(), bounds.width()});
}

UiWindow::~UiWindow() {
  // Set first, so that forgetControl returns at once if it is called while the tree is being
  // destroyed.
  closing_ = true;
  handlers_.clear();
  // The front window is a plain pointer and would outlive the window if left set.
  if (frontWindow() == this) frontWindow() = nullptr;
  root_.reset();
}

void UiWindow::setBounds(const UiRect& bounds) {
  bounds_ = bounds;
  root_->setBounds(UiRect{0, 0, bounds.height(), bounds.width()});
}

void UiWindow::moveTo(int32_t top, int32_t left) {
  int32_t h = bounds_.height(), w = bounds_.width();
  bounds_ = UiRect{top, left, top + h, left + w};
}

void UiWindow::centreOver(const UiWindow& other) {
  const UiRect& o = other.bounds_;
  // Half the difference in size goes on each side: over a window at top 100 and 400 high, one 200
  // high goes to 100 + 200 / 2 = 200. A larger window gets a negative offset and sticks out
  // evenly.
  moveTo(o.top + (o.height() - bounds_.height()) / 2, o.left + (o.width() - bounds_.width()) / 2);
}

void UiWindow::centreOnScreen() {
  UiRect s = mainScreen();
  moveTo((s.height() - bounds_.height()) / 2, (s.width() - bounds_.width()) / 2);
}

UiRect UiWindow::mainScreen() { return UiRect{0, 0, 900, 1440}; }

void UiWindow::show() { visible_ = true; }

void UiWindow::hide() {
  visible_ = false;
  // No other window takes its place; there is no front window until the next select.
  if (frontWindow() == this) frontWindow() = nullptr;
}

void UiWindow::select() {
  visible_ = true;
  frontWindow() = this;
}

bool UiWindow::isFront() const { return frontWindow() == this; }

UiWindow::HandlerRef UiWindow::installHandler(UiControl* target, uint32_t kinds, UiEventProc proc, void* userData) {
  // 0 means refused. It cannot be mistaken for a handler, since refs start at 1 and count up
  // without being used again after a removal.
  if (!proc || (target && !holds(target))) return 0;
  handlers_.push_back(Handler{nextRef_, target, kinds, proc, userData});
  return nextRef_++;
}

bool UiWindow::removeHandler(HandlerRef ref) {
  auto it = std::find_if(handlers_.begin(), handlers_.end(), [ref](const Handler& h) { return h.ref == ref; });
  if (it == handlers_.end()) return false;
  handlers_.erase(it);
  return true;
}

bool UiWindow::holds(const UiControl* control) const { return control && control->window() == this; }

void UiWindow::forgetControl(UiControl* control) {
  if (closing_) return;
  // Handlers on the control or on anything embedded in it go with it.
  auto within = [control](const UiControl* c) {
    for (; c; c = c->parent()) {
      if (c == control) return true;
    }
    return false;
  };
  // A handler on the window itself has a null target, for which within is false, so it stays.
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return within(h.target); }),
                  handlers_.end());
  if (within(defaultButton_)) defaultButton_ = nullptr;
  if (within(cancelButton_)) cancelButton_ = nullptr;
}

int32_t UiWindow::dispatch(UiEvent& event) {
  // The chain of targets: the control, what it is embedded in, the window.
  std::vector<UiControl*> chain;
  // The chain is built before any handler runs. The null at its end stands for the window, so an
  // event without a control goes to the window's handlers alone.
  for (UiControl* c = event.control; c; c = c->parent()) chain.push_back(c);
  chain.push_back(nullptr);
  for (UiControl* target : chain) {
    // A handler may install or remove handlers: take the refs first.
    std::vector<HandlerRef> refs;
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
      if (it->target == target && (it->kinds & event.kind)) refs.push_back(it->ref);
    }
    for (HandlerRef ref : refs) {
      // An earlier handler may have removed this one, so it is looked up again. One installed
      // meanwhile on the same target is not asked about this event.
      auto it = std::find_if(handlers_.begin(), handlers_.end(), [ref](const Handler& h) { return h.ref == ref; });
      if (it == handlers_.end()) continue;
      // Copied because the handler may change the list, which would leave the iterator dangling.
      Handler h = *it;
      int32_t result = h.proc(event, h.userData);
      // Any other answer ends the climb, kUiUserCanceled as well as kUiEventHandled.
      if (result != kUiEventNotHandled) return result;
    }
  }
  return kUiEventNotHandled;
}

bool UiWindow::click(UiControl* control, uint32_t modifiers, int32_t part) {
  if (!holds(control) || !control->isActive() || !control->isShown()) return false;
  if (mouseDownFilter_ && mouseDownFilter_(control, modifiers, part)) return true;
  return track(control, modifiers, part);
}

bool UiWindow::track(UiControl* control, uint32_t modifiers, int32_t part) {
  // Active and shown are tested in click, not here, so a filter or other caller that tracks
  // directly goes past those tests.
  if (!holds(control)) return false;
  UiEvent clickEvent{UiEventControlClick, control, control->command(), modifiers, false, 0};
  if (dispatch(clickEvent) != kUiEventNotHandled) return true;
  switch (control->kind()) {
    case UiControlKind::CheckBox:
      control->setValue(control->value() ? 0 : 1);
      break;
    case UiControlKind::RadioButton:
      control->setValue(1);
      break;
    case UiControlKind::RadioGroup: {
      // The click event has gone out by now, but a part out of range changes no value and sends no
      // hit or command.
      if (part < 1 || part > control->maximum()) return false;
      control->setValue(part);
      int n = 0;
      for (int i = 0; i < control->childCount(); ++i) {
        UiControl* b = control->childAt(i);
        // Only radio buttons are counted: with a button, a static text and a button, part 2 turns
        // on the third child.
        if (b->kind() == UiControlKind::RadioButton) b->setValue(++n == part ? 1 : 0);
      }
      break;
    }
    case UiControlKind::PopupButton:
    case UiControlKind::TabControl:
      if (part < 1 || part > control->maximum()) return false;
      control->setValue(part);
      break;
    case UiControlKind::EditText:
    case UiControlKind::PasswordField:
      return true;  // the field takes the keys; nothing to report
    default:
      break;
  }
  // Sent after the value is set, so that handlers read the new one.
  UiEvent hit{UiEventControlHit, control, control->command(), modifiers, false, 0};
  dispatch(hit);
  if (control->command() != 0) sendCommand(control->command(), control, modifiers);
  return true;
}

int32_t UiWindow::sendCommand(uint32_t command, UiControl* from, uint32_t modifiers) {
  // A control of another window is dropped, and the command goes to this window's own handlers,
  // yet it is not marked as coming from a menu.
  UiEvent e{UiEventCommandProcess, from && holds(from) ? from : nullptr, command, modifiers, from == nullptr, 0};
  return dispatch(e);
}

bool UiWindow::typeKey(UiControl* field, char code, uint32_t modifiers) {
  if (!holds(field) || !isField(field) || !field->isActive() || !field->isShown()) return false;
  UiEvent e{UiEventKeyDown, field, field->command(), modifiers, false, code};
  if (dispatch(e) != kUiEventNotHandled) return true;
  // The filter is asked before the key is sorted out, so it can block deleting and caret keys too.
  if (!field->filterKey(code, modifiers)) return false;
  // Unsigned, so that bytes from 0x80 up compare as large numbers and are appended, not taken for
  // negative ones.
  unsigned char u = static_cast<unsigned char>(code);
  std::string text = field->text();
  if (u == 8) {
    if (!text.empty()) text.pop_back();
  } else if (u >= 28 && u <= 31) {
    return true;
  } else if (u >= 0x20 && u != 0x7F && u != 255) {
    text.push_back(code);
  } else {
    return true;
  }
  field->setText(text);
  return true;
}

bool UiWindow::paste(UiControl* field, const std::string& text) {
  if (!holds(field) || !isField(field) || !field->isActive() || !field->isShown()) return false;
  field->setText(text);
  return true;
}

void UiWindow::draw(UiControl* control) {
  if (!holds(control) || !control->isShown()) return;
  drawTree(control);
}

void UiWindow::drawTree(UiControl* control) {
  if (!control->isVisible()) return;
  UiEvent e{UiEventControlDraw, control, control->command(), 0, false, 0};
  // A handler that draws a control replaces only its log line; the children are still drawn below.
  // The root has no parent and is never logged.
  if (dispatch(e) == kUiEventNotHandled && control->parent()) {
    std::string line = std::string("draw ") + uiKindName(control->kind()) + " " + control->id().text();
    if (!control->text().empty() && control->kind() != UiControlKind::PasswordField) line += " \"" + control->text() + "\"";
    log(line);
  }
  for (int i = 0; i < control->childCount(); ++i) drawTree(control->childAt(i));
}

int UiWindow::runModal() {
  // A call from within the loop is answered as cancelled and leaves the running loop's state
  // alone.
  if (modal_) return kUiUserCanceled;
  modal_ = true;
  ended_ = false;
  modalResult_ = kUiUserCanceled;
  // Run from a copy, so the driver may call setModalDriver without destroying the function that is
  // running.
  ModalDriver driver = driverSlot();
  if (driver) driver(*this);
  modal_ = false;
  ended_ = false;
  return modalResult_;
}

void UiWindow::endModal(int result) {
  // The first result stands: later calls, and calls outside a loop, are ignored.
  if (!modal_ || ended_) return;
  modalResult_ = result;
  ended_ = true;
}

UiWindow::ModalDriver UiWindow::setModalDriver(ModalDriver driver) {
  ModalDriver previous = std::move(driverSlot());
  driverSlot() = std::move(driver);
  return previous;
}

const UiWindow::ModalDriver& UiWindow::modalDriver() { return driverSlot(); }
