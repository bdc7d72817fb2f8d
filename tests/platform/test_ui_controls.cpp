/*
 * Drives windows and their controls without a screen: clicks, keys, drawing and modal loops are
 * called directly. A click changes the control's value and then sends events from the control up
 * through its parents to the window until a handler answers that it is handled. Handlers here
 * mostly record what they see into a structure passed as their data, which the test then compares.
 * Drawing ends up as lines in a log or as plain text, so it can be compared as strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UiControl.h"
#include "platform/ui/UiNib.h"
#include "platform/ui/UiTextRenderer.h"
#include "platform/ui/UiToolbox.h"
#include "platform/ui/UiWindow.h"

namespace {

// Every event a handler saw, as "<kind> <command> <modifiers>".
struct Seen {
  std::vector<std::string> events;
  // Set to not handled, it makes the recorder let events through to the next handler.
  int32_t answer = kUiEventHandled;
};

int32_t record(UiEvent& e, void* data) {
  Seen* seen = static_cast<Seen*>(data);
  const char* kind = e.kind == UiEventControlHit        ? "hit"
                     : e.kind == UiEventCommandProcess ? "command"
                     : e.kind == UiEventControlDraw    ? "draw"
                     : e.kind == UiEventControlClick   ? "click"
                                                       : "key";
  seen->events.push_back(std::string(kind) + " " + uiCodeText(e.command) + " " + std::to_string(e.modifiers));
  return seen->answer;
}

// The window comes first because the controls are added to its tree. The pointers are borrowed:
// the tree owns the controls.
struct Panel {
  UiWindow window{"test", UiRect{0, 0, 200, 300}};
  UiControl* pane = window.root()->add(UiControlKind::UserPane, UiControlId{uiCode("pane"), 1});
  UiControl* box = pane->add(UiControlKind::CheckBox, UiControlId{uiCode("chek"), 1}, uiCode("CHEK"));
  UiControl* popup = pane->add(UiControlKind::PopupButton, UiControlId{uiCode("popu"), 1}, uiCode("POPU"));
  UiControl* group = pane->add(UiControlKind::RadioGroup, UiControlId{uiCode("grup"), 1}, uiCode("GRUP"));
  UiControl* field = pane->add(UiControlKind::EditText, UiControlId{uiCode("edit"), 1}, uiCode("EDIT"));
  Panel() {
    box->setText("Box");
    popup->setText("Pick");
    popup->setMenuItems({"one", "two", "three"});
    // Menu values count from 1, so this is "one".
    popup->setValue(1);
    group->setText("Choice");
    for (const char* t : {"a", "b"}) group->add(UiControlKind::RadioButton)->setText(t);
    field->setText("12");
  }
};

TEST(UiControls, ClicksChangeValuesAndReachTheHandlersUpTheTree) {
  Panel p;
  Seen onPane, onWindow;
  p.window.installHandler(p.pane, UiEventControlHit | UiEventCommandProcess, record, &onPane);
  p.window.installHandler(nullptr, UiEventControlHit | UiEventCommandProcess, record, &onWindow);

  // The option key shows up as 2048 in the recorded events.
  EXPECT_TRUE(p.window.click(p.box, UiOptionKey));
  EXPECT_EQ(p.box->value(), 1);
  EXPECT_TRUE(p.window.click(p.box));
  EXPECT_EQ(p.box->value(), 0);
  EXPECT_TRUE(p.window.click(p.popup, 0, 3));
  EXPECT_EQ(p.popup->chosenItem(), "three");
  // A refused click sends no events: neither this one nor the one on the group's item 0 appears in
  // the list below.
  EXPECT_FALSE(p.window.click(p.popup, 0, 4));  // no such item
  EXPECT_FALSE(p.window.click(p.group, 0, 0));
  EXPECT_TRUE(p.window.click(p.group, 0, 2));
  EXPECT_EQ(p.group->value(), 2);
  // The group's value counts from 1 and childAt from 0, so value 2 is the child at 1. Choosing it
  // leaves the other button at 0.
  EXPECT_EQ(p.group->childAt(0)->value(), 0);
  EXPECT_EQ(p.group->childAt(1)->value(), 1);
  // The pane handled everything: the window saw nothing.
  EXPECT_EQ(onPane.events, (std::vector<std::string>{"hit CHEK 2048", "command CHEK 2048", "hit CHEK 0",
                                                     "command CHEK 0", "hit POPU 0", "command POPU 0", "hit GRUP 0",
                                                     "command GRUP 0"}));
  EXPECT_TRUE(onWindow.events.empty());
  // Passed on, an event goes further up.
  onPane.answer = kUiEventNotHandled;
  p.window.click(p.box);
  EXPECT_EQ(onWindow.events, (std::vector<std::string>{"hit CHEK 0", "command CHEK 0"}));
}

TEST(UiControls, DisabledOrHiddenControlsTakeNoClicksOrKeys) {
  Panel p;
  Seen seen;
  p.window.installHandler(p.box, UiEventControlHit, record, &seen);
  p.pane->setEnabled(false);  // disables what it holds
  // The control's own flag is untouched. Whether it can be used depends on its parents as well,
  // which is what isActive tells.
  EXPECT_TRUE(p.box->isEnabled());
  EXPECT_FALSE(p.box->isActive());
  EXPECT_FALSE(p.window.click(p.box));
  EXPECT_FALSE(p.window.typeKey(p.field, '3'));
  p.pane->setEnabled(true);
  p.pane->setVisible(false);
  EXPECT_FALSE(p.window.click(p.box));
  p.pane->setVisible(true);
  EXPECT_TRUE(p.window.click(p.box));
  // The box went from 0 to 1 once, so the refused clicks did not toggle it.
  EXPECT_EQ(p.box->value(), 1);
  EXPECT_EQ(seen.events.size(), 1u);
  // A control of another window is not clicked through this one.
  UiWindow other("other");
  UiControl* foreign = other.root()->add(UiControlKind::CheckBox);
  EXPECT_FALSE(p.window.click(foreign));
  EXPECT_EQ(foreign->value(), 0);
}

TEST(UiControls, HandlersAreAskedLastInstalledFirstAndGoWithTheirControls) {
  Panel p;
  Seen first, second;
  p.window.installHandler(p.box, UiEventControlHit, record, &first);
  UiWindow::HandlerRef ref = p.window.installHandler(p.box, UiEventControlHit, record, &second);
  // The later handler answers that it handled the hit, so the earlier one is not asked until the
  // later is removed.
  p.window.click(p.box);
  EXPECT_TRUE(first.events.empty());
  EXPECT_EQ(second.events.size(), 1u);
  EXPECT_TRUE(p.window.removeHandler(ref));
  // A reference is good for one removal, and a second try reports false.
  EXPECT_FALSE(p.window.removeHandler(ref));
  p.window.click(p.box);
  EXPECT_EQ(first.events.size(), 1u);
  // Taking the pane out of the window takes the handlers on what it holds.
  EXPECT_EQ(p.window.handlerCount(), 1);
  // Ownership passes to the caller while the controls stay where they are in memory, so p.box can
  // still be used after the move to the other window.
  std::unique_ptr<UiControl> pane = p.window.root()->release(p.pane);
  EXPECT_EQ(p.window.handlerCount(), 0);
  UiWindow other("other");
  other.root()->adopt(std::move(pane));
  EXPECT_EQ(p.box->window(), &other);
  EXPECT_TRUE(other.click(p.box));
}

bool digitsOnly(UiControl&, char code, uint32_t, void* beeps) {
  // Code 8 is backspace and 28 to 31 are the arrows, which have to pass or the field could not be
  // edited.
  if ((code >= '0' && code <= '9') || code == 8 || (code >= 28 && code <= 31)) return true;
  ++*static_cast<int*>(beeps);
  return false;
}

// atoi stops at the first character that is not a digit and drops leading zeros, so "0042abc"
// becomes 42.
void toNumber(UiControl& field, void*) { field.setText(std::to_string(std::atoi(field.text().c_str()))); }

TEST(UiControls, KeysPassTheFieldsFilterAndPastedTextIsValidatedLater) {
  Panel p;
  int beeps = 0;
  p.field->setKeyFilter(digitsOnly, &beeps);
  p.field->setValidator(toNumber, nullptr);
  EXPECT_TRUE(p.window.typeKey(p.field, 8));
  EXPECT_TRUE(p.window.typeKey(p.field, 28));  // an arrow: the text stays
  EXPECT_TRUE(p.window.typeKey(p.field, '5'));
  EXPECT_FALSE(p.window.typeKey(p.field, 'x'));
  // From "12": backspace leaves "1", the arrow changes nothing, '5' makes "15" and 'x' is refused
  // with one beep.
  EXPECT_EQ(p.field->text(), "15");
  EXPECT_EQ(beeps, 1);
  // Pasting goes past the key filter, so letters can get in and stay until validate is called.
  EXPECT_TRUE(p.window.paste(p.field, "0042abc"));
  EXPECT_EQ(p.field->text(), "0042abc");
  p.field->validate();
  EXPECT_EQ(p.field->text(), "42");
  EXPECT_FALSE(p.window.typeKey(p.box, '1'));  // not a field
}

TEST(UiControls, ModalLoopsArePlayedByTheDriver) {
  UiWindow dialog("dialog");
  UiControl* ok = dialog.root()->add(UiControlKind::PushButton, UiControlId{uiCode("butn"), 1}, uiCode("ok  "));
  // No driver: the loop ends at once, as cancelled.
  UiWindow::ModalDriver none = UiWindow::setModalDriver(nullptr);
  EXPECT_EQ(dialog.runModal(), kUiUserCanceled);
  struct Ender {
    // The data pointer carries the window whose loop is to end. 7 is an arbitrary result that
    // runModal must hand back.
    static int32_t onCommand(UiEvent& e, void* w) {
      if (e.command != uiCode("ok  ")) return kUiEventNotHandled;
      static_cast<UiWindow*>(w)->endModal(7);
      return kUiEventHandled;
    }
  };
  dialog.installHandler(nullptr, UiEventCommandProcess, Ender::onCommand, &dialog);
  std::vector<std::string> played;
  UiWindow::setModalDriver([&](UiWindow& w) {
    played.push_back(w.name());
    EXPECT_TRUE(w.inModalLoop());
    w.click(ok);
    // The loop counts as over as soon as endModal is called, even though the driver has not
    // returned yet.
    EXPECT_FALSE(w.inModalLoop());
  });
  EXPECT_EQ(dialog.runModal(), 7);
  EXPECT_FALSE(dialog.inModalLoop());
  EXPECT_EQ(played, std::vector<std::string>{"dialog"});
  UiWindow::setModalDriver(none);
}

// Answering that the draw was handled replaces the plain log line for that control.
int32_t drawFrame(UiEvent& e, void*) {
  e.control->window()->log("framed " + e.control->id().text());
  return kUiEventHandled;
}

TEST(UiControls, DrawingGoesToTheHandlersOrIsLoggedPlainly) {
  Panel p;
  p.window.installHandler(p.popup, UiEventControlDraw, drawFrame, nullptr);
  p.group->setVisible(false);
  p.window.draw(p.pane);
  // The order is the one in which the controls were added, parent first. The hidden group is left
  // out together with its buttons.
  EXPECT_EQ(p.window.drawLog(), (std::vector<std::string>{"draw user pane 'pane' 1", "draw check box 'chek' 1 \"Box\"",
                                                          "framed 'popu' 1", "draw edit text 'edit' 1 \"12\""}));
}

TEST(UiControls, TheTerminalShowsValuesAndEnabledStates) {
  Panel p;
  UiControl* tabs = p.window.root()->add(UiControlKind::TabControl, UiControlId{uiCode("mtab"), 100});
  tabs->setMenuItems({"AAF", "OMF"});
  tabs->setValue(2);
  UiControl* pass = tabs->add(UiControlKind::PasswordField);
  pass->setText("secret");
  p.box->setValue(1);
  p.group->setEnabled(false);
  p.popup->setValue(2);
  // The function gives a note for a control, set in a column to the right. An empty string adds
  // nothing.
  std::string text = UiTextRenderer::render(*p.window.root(), [](const UiControl& c) {
    return c.command() == uiCode("CHEK") ? std::string("--box") : std::string();
  });
  // The chosen tab is in brackets and what the tab control holds is indented. The password has six
  // letters but shows eight stars, so not even its length is given away.
  EXPECT_EQ(text,
            "[x] Box                                         --box\n"
            "Pick: two\n"
            "Choice: ( ) a  ( ) b (disabled)\n"
            "[12]\n"
            "Tabs: AAF  [OMF]\n"
            "  [********]\n");
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

std::unique_ptr<UiWindow> makeSample() {
  std::unique_ptr<UiWindow> w(new UiWindow("Sample"));
  w->root()->add(UiControlKind::PushButton, UiControlId{uiCode("butn"), 7});
  return w;
}

TEST(UiControls, NibsMakeTheirRegisteredWindows) {
  EXPECT_EQ(UiNib::open("NoSuchNib"), nullptr);
  UiNib::registerWindow("TestNib", "Sample", makeSample);
  std::unique_ptr<UiNib> nib = UiNib::open("TestNib");
  ASSERT_NE(nib, nullptr);
  std::unique_ptr<UiWindow> w = nib->createWindow("Sample");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->root()->find(UiControlId{uiCode("butn"), 7}), nullptr);
  EXPECT_EQ(nib->createWindow("Other"), nullptr);
  // Registering a null maker takes the window away again. It was the nib's last one, so the nib
  // can no longer be opened, and later tests find the registry as it was.
  UiNib::registerWindow("TestNib", "Sample", nullptr);
  EXPECT_EQ(UiNib::open("TestNib"), nullptr);
}

TEST(UiControls, WindowsCentreAndComeToTheFront) {
  UiWindow a("a", UiRect{0, 0, 400, 600});
  UiWindow b("b", UiRect{0, 0, 100, 200});
  a.moveTo(100, 100);
  b.centreOver(a);
  // Rectangles are top, left, bottom, right. After the move the first window spans 100 to 500 down
  // and 100 to 700 across, with its centre at 300 and 400. Half of 100 by 200 taken off gives a
  // top of 250 and a left of 300.
  EXPECT_EQ(b.bounds(), (UiRect{250, 300, 350, 500}));
  b.centreOnScreen();
  EXPECT_EQ(b.bounds().left, (UiWindow::mainScreen().width() - 200) / 2);
  a.select();
  EXPECT_TRUE(a.isFront());
  b.select();
  EXPECT_FALSE(a.isFront());
  // A hidden window is not in front even if it was the last one selected.
  b.hide();
  EXPECT_FALSE(b.isFront());
  EXPECT_EQ(uiBundleShortVersion("com.apple.HIToolbox"), "1.4.0");
  // An unknown bundle gives an empty string.
  EXPECT_EQ(uiBundleShortVersion("com.example.other"), "");
}

}  // namespace
