/*
 * Exercises the export options panel from its rules up to its windows, using preferences stored in
 * a temporary home. The first two tests call the control mask and summary functions directly, with
 * a table of option settings. The later ones open the panel through runOptionsPanel, click, type
 * and paste in its settings window, and then compare the controls with the preferences object,
 * since a click has to change both. The last test runs the access dialog on its own, with a modal
 * driver standing in for the user.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/FcpPreferences.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "platform/ui/UiToolbox.h"
#include "plugin/FcpAccessDialog.h"
#include "plugin/FcpOptionControls.h"
#include "plugin/FcpxFileDialog.h"
#include "share/Settings.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/ScriptedAccessDialog.h"
#include "tests/support/TempHome.h"

namespace {

namespace C = PanelCommand;

// The options panel opened on options of its own, and what a test does
// while it is open.
class OptionsPanel : public ::testing::Test {
 protected:
  // The framework calls this before each test, and the table tests call it again for each row to
  // get a newly built preferences object. The old FcpPreferences is released before the store,
  // because it was built on a raw pointer to that store. The file path and credentials_ stay the
  // same across calls within one test.
  void SetUp() override {
    resetSettingsToDefaults();
    prefs_.reset();
    store_.reset(PreferencesStore::onFile(home_.file("prefs.plist")));
    prefs_.reset(new FcpPreferences(VANTREL_RESOURCE_DIR, store_.get(), &credentials_));
  }

  // Opens a panel on prefs_ and runs the test's steps while it is open. runOptionsPanel takes a
  // plain function and a void pointer, so a lambda without captures is passed and the real
  // callback travels through the pointer. The copy is needed because the address of the const
  // parameter does not convert to void*. A failing ASSERT inside the callback leaves only the
  // callback, not the whole test.
  void withPanel(const std::function<void(FcpOptionsPanel&)>& user) {
    FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
    dialog.setMessage("version\rrights");
    std::function<void(FcpOptionsPanel&)> copy = user;
    runOptionsPanel(
        dialog, [](FcpOptionsPanel& p, void* f) { (*static_cast<std::function<void(FcpOptionsPanel&)>*>(f))(p); },
        &copy);
  }

  // Opens the settings window on a format's pane, through its buttons.
  static void openSettings(FcpOptionsPanel& p, int format) {
    // An ASSERT in this helper returns from the helper alone, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE(p.dialogWindow->click(p.customView->findByCommand(C::Settings)));
    ASSERT_TRUE(p.settingsWindow->isVisible());
    // The tab is clicked only when another format is showing. Formats count from 0 and tab parts
    // from 1, so format 1 (OMF) is part 2.
    if (p.shownFormat != format) {
      ASSERT_TRUE(p.settingsWindow->click(p.tabControl, 0, format + 1));
    }
    ASSERT_EQ(p.shownFormat, format);
  }
  // The search is limited to one pane because the same command can occur in several: SampleRate
  // and FrameCount exist in both the AAF and the OMF pane.
  static UiControl* in(FcpOptionsPanel& p, int format, uint32_t command) {
    return p.panes[format]->findByCommand(command);
  }
  // Takes the part before the modifiers, the reverse of UiWindow::click, because most tests pick a
  // menu item and few hold a key. For example, click(p, 0, C::Project, 3) picks the third project.
  // The result is false when the pane has no such control or the window refuses the click, as it
  // does for a disabled control.
  static bool click(FcpOptionsPanel& p, int format, uint32_t command, int32_t part = 0, uint32_t modifiers = 0) {
    UiControl* c = in(p, format, command);
    return c && p.settingsWindow->click(c, modifiers, part);
  }
  // The commands of a pane's controls that are enabled.
  static std::vector<std::string> enabled(FcpOptionsPanel& p, int format) {
    // Collects the codes depth first in child order, so tests can compare the whole vector and
    // notice an extra, missing or moved control. The pane itself is not tested, and controls
    // without a command are passed over. The walker is a std::function because a lambda cannot
    // call itself by name.
    std::vector<std::string> out;
    std::function<void(UiControl*)> walk = [&](UiControl* c) {
      for (int i = 0; i < c->childCount(); ++i) {
        UiControl* k = c->childAt(i);
        if (k->command() && k->isEnabled()) out.push_back(uiCodeText(k->command()));
        walk(k);
      }
    };
    walk(p.panes[format]);
    return out;
  }
  static std::vector<std::string> summary(FcpOptionsPanel& p) {
    std::vector<std::string> rows;
    // Labels have the ids 110 to 119 and each value sits 10 higher, so label 110 pairs with value
    // 120. A row with an empty label counts as unused, which makes the size of the result the
    // number of rows on display.
    for (int32_t id = 110; id <= 119; ++id) {
      std::string label = p.customView->find(PanelView::Text(id))->text();
      if (!label.empty()) rows.push_back(label + " " + p.customView->find(PanelView::Text(id + 10))->text());
    }
    return rows;
  }

  // Members are destroyed in reverse order, so prefs_ goes first while the store and the
  // credentials it points to are still alive. Keep prefs_ last and home_ before store_.
  TempHome home_;
  std::unique_ptr<PreferencesStore> store_;
  CredentialStoreMemory credentials_;
  std::unique_ptr<FcpPreferences> prefs_;
};

// Checks which control groups the options leave enabled, as a bit mask. The AAF default 216 is
// 128+64+16+8. Creating audio adds 1+2+4 and gives 223, embedding it adds 1+2 and gives 219, and a
// linked 23.976 or 24p project adds 32 and gives 248. The media server and the AMA link each cut
// the mask down to a single bit, whatever else is set.
TEST_F(OptionsPanel, MasksOfTheEnabledGroups) {
  struct Case {
    const char* what;
    int format;
    std::function<void(FcpPreferences&)> set;
    // Compared as a whole, so a bit too many fails a row just as a missing one does.
    uint32_t mask;
  } cases[] = {
      {"AAF defaults (25i PAL)", 0, [](FcpPreferences&) {}, 216},
      {"video created", 0, [](FcpPreferences& p) { p.setVideoMedia(0, 1); }, 217},
      {"audio created", 0, [](FcpPreferences& p) { p.setAudioMedia(0, 1); }, 223},
      {"audio embedded", 0, [](FcpPreferences& p) { p.setAudioMedia(0, 2); }, 219},
      {"video created, audio embedded", 0, [](FcpPreferences& p) { p.setVideoMedia(0, 1), p.setAudioMedia(0, 2); }, 219},
      {"media server", 0, [](FcpPreferences& p) { p.setEditShareMedia(0, true); }, 64},
      // Neither the audio values nor the timecode group reach past the
      // media server or the AMA link.
      {"media server, audio created", 0, [](FcpPreferences& p) { p.setEditShareMedia(0, true), p.setAudioMedia(0, 1); },
       64},
      {"AMA link", 0, [](FcpPreferences& p) { p.setAmaLink(0, true); }, 128},
      {"AMA link, audio embedded", 0, [](FcpPreferences& p) { p.setAmaLink(0, true), p.setAudioMedia(0, 2); }, 128},
      {"23.976 linked", 0, [](FcpPreferences& p) { p.setProjectSelector(0, 3); }, 248},
      {"24p linked", 0, [](FcpPreferences& p) { p.setProjectSelector(0, 5); }, 248},
      {"23.976 AMA link", 0, [](FcpPreferences& p) { p.setProjectSelector(0, 3), p.setAmaLink(0, true); }, 128},
      {"23.976 media server", 0, [](FcpPreferences& p) { p.setProjectSelector(0, 3), p.setEditShareMedia(0, true); },
       64},
      {"23.976 video created", 0, [](FcpPreferences& p) { p.setProjectSelector(0, 3), p.setVideoMedia(0, 1); }, 217},
      {"25p linked", 0, [](FcpPreferences& p) { p.setProjectSelector(0, 4); }, 216},
      {"OMF composition", 1, [](FcpPreferences&) {}, 0},
      {"OMF for DAWs, embedded", 1, [](FcpPreferences& p) { p.setOmfMode(1, 2); }, 11},
      {"OMF for DAWs, created", 1, [](FcpPreferences& p) { p.setOmfMode(1, 2), p.setAudioMedia(1, 1); }, 15},
      {"OMF for DAWs, linked", 1, [](FcpPreferences& p) { p.setOmfMode(1, 2), p.setAudioMedia(1, 0); }, 8},
      {"XML", 2, [](FcpPreferences& p) { p.setPrune(2, true); }, 0},
  };
  for (const Case& c : cases) {
    // The setters change prefs_ in place. A new object for each row keeps a choice such as the
    // media server from carrying over into the next row's mask.
    SetUp();
    c.set(*prefs_);
    EXPECT_EQ(optionControlMask(*prefs_, c.format), c.mask) << c.what;
  }
}

// Checks the text and weight of each kind of summary row. An empty value stands for a row that
// does not apply, such as handles when nothing is created or embedded. Trailing spaces, as in
// "Embedded ", are part of the expected text. When both the media server and the AMA link are set,
// the media row names the server.
TEST_F(OptionsPanel, SummaryRowsOfEveryType) {
  auto row = [](int format, int type) {
    // The table ends at a row whose label is null. A type that the format's table lacks gives back
    // a row with a null label, which the ASSERT in the loop below reports before the row is used.
    for (const OptionSummaryRow* r = optionSummaryTable(format); r->label; ++r) {
      if (r->type == type) return *r;
    }
    return OptionSummaryRow{0, 0, nullptr, nullptr, 0, {}};
  };
  struct Case {
    int format;
    int type;
    std::function<void(FcpPreferences&)> set;
    const char* value;
    bool bold;
  } cases[] = {
      {2, 1, [](FcpPreferences&) {}, "off", false},
      {2, 1, [](FcpPreferences& p) { p.setPrune(2, true); }, "on", true},
      {1, 2, [](FcpPreferences&) {}, "Composition only", true},
      {1, 2, [](FcpPreferences& p) { p.setOmfMode(1, 2); }, "for DAWS", true},
      {0, 3, [](FcpPreferences&) {}, "25i PAL", true},
      {1, 5, [](FcpPreferences&) {}, "", true},  // composition only: no audio row
      {1, 5, [](FcpPreferences& p) { p.setOmfMode(1, 2); }, "Embedded ", true},
      {1, 5, [](FcpPreferences& p) { p.setOmfMode(1, 2), p.setAudioMedia(1, 1), p.setAudioFormat(1, 1); },
       "External WAVE", true},
      {1, 5, [](FcpPreferences& p) { p.setOmfMode(1, 2), p.setEditShareMedia(1, true); }, "Link to existing ", true},
      {0, 6, [](FcpPreferences&) {}, "", true},  // audio linked
      {0, 6, [](FcpPreferences& p) { p.setAudioMedia(0, 2), p.setSampleRateIndex(0, 2); }, "44100Hz", true},
      {0, 7, [](FcpPreferences& p) { p.setAudioMedia(0, 1), p.setSampleSizeIndex(0, 2); }, "24b", true},
      {1, 6, [](FcpPreferences&) {}, "", true},  // OMF composition only
      {0, 8, [](FcpPreferences&) {}, "", true},  // nothing created or embedded
      {0, 8, [](FcpPreferences& p) { p.setVideoMedia(0, 1), p.setHandleType(0, 3), p.setHandleSize(0, 12); },
       "12 frames", true},
      {0, 8, [](FcpPreferences& p) { p.setAudioMedia(0, 2), p.setHandleType(0, 1); }, "Entire clip", true},
      {0, 9, [](FcpPreferences&) {}, "Link to existing", true},
      {0, 9, [](FcpPreferences& p) { p.setVideoMedia(0, 1); }, "Create DV25 411 media", true},
      {0, 9, [](FcpPreferences& p) { p.setEditShareMedia(0, true), p.setAmaLink(0, true); }, "Reference EditShare media",
       true},
      {0, 9, [](FcpPreferences& p) { p.setAmaLink(0, true); }, "AMA Link to existing media", true},
      {0, 10, [](FcpPreferences& p) { p.setAudioMedia(0, 1), p.setAudioFormat(0, 3); }, "Create PCM media", true},
      {0, 10, [](FcpPreferences& p) { p.setAudioMedia(0, 2); }, "Embedded media", true},
      {0, 11, [](FcpPreferences&) {}, "Avid Compatible", true},
      {0, 11, [](FcpPreferences& p) { p.setEffectMode(0, 1); }, "AAF Edit Protocol", true},
      {0, 12, [](FcpPreferences&) {}, "", true},  // 25i PAL
      {0, 12, [](FcpPreferences& p) { p.setProjectSelector(0, 3); }, "convert to 30fps", true},
      {0, 12, [](FcpPreferences& p) { p.setProjectSelector(0, 3), p.setMediaTcFps(0, 24); }, "no change", true},
      {0, 12, [](FcpPreferences& p) { p.setProjectSelector(0, 3), p.setAudioMedia(0, 2); }, "", true},
  };
  for (const Case& c : cases) {
    SetUp();
    c.set(*prefs_);
    OptionSummaryRow r = row(c.format, c.type);
    ASSERT_NE(r.label, nullptr) << c.type;
    bool bold = false;
    EXPECT_EQ(summaryValue(r, *prefs_, c.format, &bold), c.value) << c.format << " type " << c.type;
    // The weight is compared only when there is text to show, so the bold column has no effect in
    // the rows that expect an empty value.
    if (*c.value) {
      EXPECT_EQ(bold, c.bold) << c.format << " type " << c.type;
    }
  }
  // Type 4 (not in the tables) and unknown types.
  SetUp();
  // Rows built by hand reach the types that no table lookup returns. The fourth member is the
  // pattern that the value is put into.
  OptionSummaryRow compression{110, 120, "Compression:", "%s", 4, {}};
  OptionSummaryRow unknown{110, 120, "?", "[%s]", 13, {}};
  bool bold = false;
  // The same row gives text for OMF (1) and nothing for AAF (0), so the result depends on the
  // format passed and not on the row alone.
  EXPECT_EQ(summaryValue(compression, *prefs_, 1, &bold), "DV25 411");
  EXPECT_EQ(summaryValue(compression, *prefs_, 0, &bold), "");
  // An unknown type still goes through the row's pattern: "[%s]" turns the fallback text into
  // "[HUH?]".
  EXPECT_EQ(summaryValue(unknown, *prefs_, 0, &bold), "[HUH?]");
}

// Starts with video and audio both created, so that the switch to linking is visible in the
// preferences and in the radio buttons. Both members of each radio pair are checked, because
// setting one button must also clear the other.
TEST_F(OptionsPanel, TheAmaLinkLinksEverythingAndLeavesItselfAndTheProject) {
  prefs_->setVideoMedia(0, 1);
  prefs_->setAudioMedia(0, 1);
  withPanel([&](FcpOptionsPanel& p) {
    openSettings(p, 0);
    EXPECT_EQ(in(p, 0, C::VideoCreate)->value(), 1);
    ASSERT_TRUE(click(p, 0, C::AmaLink));
    EXPECT_TRUE(prefs_->getAmaLink(0));
    EXPECT_EQ(prefs_->getVideoMedia(0, false), 0);
    EXPECT_EQ(prefs_->getAudioMedia(0, false), 0);
    EXPECT_EQ(in(p, 0, C::VideoLink)->value(), 1);
    EXPECT_EQ(in(p, 0, C::VideoCreate)->value(), 0);
    EXPECT_EQ(in(p, 0, C::AudioLink)->value(), 1);
    EXPECT_EQ(in(p, 0, C::AudioCreate)->value(), 0);
    // What stays enabled is the effects pop-up, the project pop-up and the link itself. The media
    // server button is switched off too.
    EXPECT_EQ(enabled(p, 0), (std::vector<std::string>{"EFFE", "PMNU", "AMAL"}));
    EXPECT_FALSE(click(p, 0, C::AudioCreate));
    // Off again, the media choices come back.
    ASSERT_TRUE(click(p, 0, C::AmaLink));
    // Switching the link off only has to enable the choices again. Nothing here expects the
    // earlier "create" settings to return.
    EXPECT_TRUE(in(p, 0, C::AudioCreate)->isEnabled());
    EXPECT_TRUE(in(p, 0, C::MediaServer)->isEnabled());
  });
}

// Begins in mode 2 with OMF as the file format, so the panel opens with five summary rows, and
// then switches to composition only, which leaves one. That last row must move up into the first
// pair of texts, 110 and 120, whose font and weight are checked at the end.
TEST_F(OptionsPanel, TheComposingOmfModeLeavesTheModeButtonsAndOneSummaryRow) {
  prefs_->setOmfMode(1, 2);
  prefs_->setFileFormat(1);
  withPanel([&](FcpOptionsPanel& p) {
    EXPECT_EQ(summary(p).size(), 5u);
    openSettings(p, 1);
    ASSERT_TRUE(click(p, 1, C::OmfComposition));
    EXPECT_EQ(prefs_->getOmfMode(1), 1);
    EXPECT_EQ(in(p, 1, C::OmfDaw)->value(), 0);
    // Of the controls the mode governs none is left; the project and
    // media-server choices (which no mode governs) stay.
    EXPECT_EQ(enabled(p, 1), (std::vector<std::string>{"COMP", "ODAW", "PMNU", "CMNU", "EDSH"}));
    // The summary lies in the save dialog and not in the settings window, so it is read after OK
    // has closed that window.
    ASSERT_TRUE(p.settingsWindow->click(p.settingsRoot->find(PanelView::OkButton)));
    EXPECT_FALSE(p.settingsWindow->isVisible());
    EXPECT_EQ(summary(p), std::vector<std::string>{"OMF output: Composition only"});
    UiControl* label = p.customView->find(PanelView::Text(110));
    EXPECT_EQ(label->font(), UiFont::MiniSystem);
    EXPECT_EQ(label->justification(), UiJustify::Right);
    EXPECT_TRUE(p.customView->find(PanelView::Text(120))->isBold());
  });
}

// Follows one control through the conditions that the mask test covers as bit 32: it needs a
// suitable project and linked media. Project item 3 enables it, creating video disables it,
// linking again enables it, and item 4 (25p) disables it.
TEST_F(OptionsPanel, TheTimecodeChoiceIsOfferedAt23976WithNothingMade) {
  withPanel([&](FcpOptionsPanel& p) {
    openSettings(p, 0);
    EXPECT_FALSE(in(p, 0, C::MediaTcFps)->isEnabled());  // 25i PAL
    ASSERT_TRUE(click(p, 0, C::Project, 3));             // 23.976p NTSC
    EXPECT_TRUE(in(p, 0, C::MediaTcFps)->isEnabled());
    // The preference holds the frame rate and not the item number: picking item 1 stores 24.
    ASSERT_TRUE(click(p, 0, C::MediaTcFps, 1));
    EXPECT_EQ(prefs_->getMediaTcFps(0), 24);
    ASSERT_TRUE(click(p, 0, C::VideoCreate));
    EXPECT_FALSE(in(p, 0, C::MediaTcFps)->isEnabled());
    ASSERT_TRUE(click(p, 0, C::VideoLink));
    EXPECT_TRUE(in(p, 0, C::MediaTcFps)->isEnabled());
    ASSERT_TRUE(click(p, 0, C::Project, 4));  // 25p PAL
    EXPECT_FALSE(in(p, 0, C::MediaTcFps)->isEnabled());
  });
}

// Changing the project must rebuild the compression menu and leave control and preferences
// agreeing on the selection. Item 3 is picked first, so that there is a chosen compression at the
// moment the list is replaced.
TEST_F(OptionsPanel, AnotherProjectRefillsTheCompressions) {
  withPanel([&](FcpOptionsPanel& p) {
    openSettings(p, 0);
    UiControl* projects = in(p, 0, C::Project);
    UiControl* compressions = in(p, 0, C::Compression);
    EXPECT_EQ(static_cast<int>(projects->menuItems().size()), prefs_->enabledProjectCount());
    // The control's maximum is one more than the number of menu items, so it cannot be used as the
    // item count.
    EXPECT_EQ(projects->maximum(), prefs_->enabledProjectCount() + 1);
    EXPECT_EQ(projects->chosenItem(), "25i PAL");
    ASSERT_TRUE(click(p, 0, C::Compression, 3));
    EXPECT_EQ(prefs_->getCompressionSelector(0), 3);
    // The project is found by name because its place depends on which projects are enabled. Menu
    // parts count from 1, hence the added 1, and 0 means the name was not found.
    int project = 0;
    for (size_t i = 0; i < projects->menuItems().size(); ++i) {
      if (projects->menuItems()[i] == "1080i 59.94") project = static_cast<int>(i) + 1;
    }
    ASSERT_TRUE(click(p, 0, C::Project, project));
    std::vector<std::string> names;
    // Read after the click, so the expected names are those of the new project's list.
    for (int i = 0; i < prefs_->compressions().count(); ++i) names.push_back(prefs_->compressions().getAt(i)->name.getString());
    EXPECT_EQ(compressions->menuItems(), names);
    EXPECT_EQ(prefs_->projectInfo(0)->name, "1080i 59.94");
    // Only the agreement between the two is required, not a particular item.
    EXPECT_EQ(compressions->value(), prefs_->getCompressionSelector(0));
  });
}

// Walks through four clicks on the media server button: on with complete texts, Option-click, off,
// and on with the password missing. The scripted dialogs record each run, so the test can tell a
// dialog that was made but not shown from one the user would have seen.
TEST_F(OptionsPanel, TheMediaServerAsksOnlyForWhatIsMissing) {
  ScriptedAccessDialogs dialogs;
  dialogs.server = "typed.example";
  dialogs.user = "typed";
  dialogs.password = "pw";
  prefs_->setEditShareServer(0, "media.example");
  prefs_->setEditShareUser(0, "editor");
  prefs_->setEditSharePasswd(0, "secret");
  withPanel([&](FcpOptionsPanel& p) {
    openSettings(p, 0);
    // All three texts stored: no dialog, media on the server.
    ASSERT_TRUE(click(p, 0, C::MediaServer));
    // Switching on makes an access dialog even when nothing is missing. The dialog itself decides
    // whether to appear, so a run is recorded with shown false.
    ASSERT_EQ(dialogs.runs.size(), 1u);
    EXPECT_FALSE(dialogs.runs[0].shown);
    EXPECT_FALSE(dialogs.runs[0].forced);
    EXPECT_TRUE(prefs_->getEditShareMedia(0));
    EXPECT_STREQ(prefs_->getEditShareServer(0), "media.example");
    EXPECT_EQ(enabled(p, 0), (std::vector<std::string>{"EFFE", "PMNU", "EDSH"}));
    EXPECT_TRUE(p.settingsWindow->isFront());
    // Option-click: the dialog, forced; the choice stays.
    ASSERT_TRUE(click(p, 0, C::MediaServer, 0, UiOptionKey));
    // An ordinary second click would switch the choice off. With Option held it stays on, and the
    // dialog appears although all texts are stored, filled with the stored password. The scripted
    // replies then replace the stored texts.
    ASSERT_EQ(dialogs.runs.size(), 2u);
    EXPECT_TRUE(dialogs.runs[1].forced);
    EXPECT_TRUE(dialogs.runs[1].shown);
    EXPECT_EQ(dialogs.runs[1].password, "secret");
    EXPECT_TRUE(prefs_->getEditShareMedia(0));
    EXPECT_EQ(in(p, 0, C::MediaServer)->value(), 1);
    EXPECT_STREQ(prefs_->getEditShareServer(0), "typed.example");
    EXPECT_STREQ(prefs_->getEditSharePasswd(0), "pw");
    // Off: no dialog.
    ASSERT_TRUE(click(p, 0, C::MediaServer));
    // Still two runs: switching off does not even make a dialog.
    EXPECT_EQ(dialogs.runs.size(), 2u);
    EXPECT_FALSE(prefs_->getEditShareMedia(0));
    // On with a text missing: the dialog; cancelled, the texts stay and
    // the media are on the server all the same.
    prefs_->setEditSharePasswd(0, "");
    // Cancelling drops the texts typed in the dialog but does not undo the click that opened it.
    dialogs.cancel = true;
    ASSERT_TRUE(click(p, 0, C::MediaServer));
    ASSERT_EQ(dialogs.runs.size(), 3u);
    EXPECT_TRUE(dialogs.runs[2].shown);
    EXPECT_FALSE(dialogs.runs[2].forced);
    EXPECT_STREQ(prefs_->getEditShareUser(0), "typed");
    EXPECT_TRUE(prefs_->getEditShareMedia(0));
  });
}

// Sets options for all three formats before the panel opens, then checks that each pane shows
// them. The OMF and XML panes are checked without being brought to the front, so filling must not
// depend on which tab is showing.
TEST_F(OptionsPanel, EveryControlIsFilledFromTheOptions) {
  prefs_->setEffectMode(0, 1);
  prefs_->setAudioMedia(0, 2);
  prefs_->setHandleType(0, 3);
  prefs_->setHandleSize(0, 45);
  prefs_->setSampleRateIndex(0, 4);
  prefs_->setOmfMode(1, 2);
  prefs_->setAudioFormat(1, 1);
  prefs_->setPrune(2, true);
  prefs_->setFileFormat(1);
  withPanel([&](FcpOptionsPanel& p) {
    // Pop-up and tab values count from 1 and the stored format from 0, so file format 1 reads as 2
    // in both controls.
    EXPECT_EQ(p.customView->findByCommand(C::FormatChoice)->value(), 2);
    EXPECT_EQ(p.tabControl->value(), 2);
    EXPECT_EQ(in(p, 0, C::Effects)->value(), 2);  // modes 1 and 2: the edit protocol
    // The pop-up has no item for mode 0 ("None"): it shows and writes the
    // Avid-compatible mode for it.
    prefs_->setEffectMode(0, 0);
    // The preference was changed directly, so the control has to be refilled by hand. ToControl
    // copies from the preferences to the control and leaves the preference as it is.
    syncControlAndPrefs(C::Effects, in(p, 0, C::Effects), p, 0, ToControl);
    EXPECT_EQ(in(p, 0, C::Effects)->value(), 1);
    openSettings(p, 0);
    ASSERT_TRUE(click(p, 0, C::Effects, 1));
    // The item number is not the stored mode: item 1 writes mode 3. Item 2 stands for modes 1 and
    // 2.
    EXPECT_EQ(prefs_->getEffectMode(0), 3);
    EXPECT_EQ(in(p, 0, C::AudioEmbed)->value(), 1);
    EXPECT_EQ(in(p, 0, C::AudioLink)->value(), 0);
    EXPECT_EQ(in(p, 0, C::Handles)->value(), 3);
    EXPECT_EQ(in(p, 0, C::FrameCount)->text(), "45");
    EXPECT_EQ(in(p, 0, C::FrameCount)->justification(), UiJustify::Right);
    EXPECT_EQ(in(p, 0, C::SampleRate)->chosenItem(), "96000 Hz");
    EXPECT_EQ(in(p, 1, C::OmfDaw)->value(), 1);
    EXPECT_EQ(in(p, 1, C::OmfAudioFile)->value(), 1);
    EXPECT_EQ(in(p, 2, C::Prune)->value(), 1);
    EXPECT_EQ(p.frameFields[0], in(p, 0, C::FrameCount));
    EXPECT_EQ(p.frameFields[1], in(p, 1, C::FrameCount));
    // The texts of the custom area.
    EXPECT_EQ(p.customView->find(PanelView::Text(100))->text(), "");  // no extra message
    // This is the message that withPanel() set on the dialog, carriage return included.
    EXPECT_EQ(p.customView->find(PanelView::Text(102))->text(), "version\rrights");
    EXPECT_FALSE(p.customView->find(PanelView::Text(103))->text().empty());
    EXPECT_EQ(p.customView->find(PanelView::Text(101))->bounds().right, p.customView->bounds().width() - 1);
  });
}

// Digits are enforced in two places. The key filter turns away typed characters, but pasted text
// gets past it and is turned into a number when OK is clicked. That number goes to the preferences
// and is written back into the field.
TEST_F(OptionsPanel, TheFrameFieldTakesDigitsAndPastedTextBecomesANumber) {
  prefs_->setVideoMedia(0, 1);  // handles offered
  // The beep count runs on across tests, so only the difference from this starting value means
  // anything.
  int beeps = uiBeepCount();
  withPanel([&](FcpOptionsPanel& p) {
    openSettings(p, 0);
    UiControl* field = in(p, 0, C::FrameCount);
    // OK hides the settings window without destroying it, so this reference and the field pointer
    // stay good when the window is opened again.
    UiWindow& w = *p.settingsWindow;
    // The two backspaces empty the field of its starting text. Then 7 is taken, the letter, the
    // space and the minus sign beep once each, the control codes 0x1c and 0x1f pass without a beep
    // or a character, and 5 is taken. That gives "75" and three beeps.
    for (char key : {'\x08', '\x08', '7', 'x', ' ', '-', '\x1c', '\x1f', '5'}) w.typeKey(field, key);
    EXPECT_EQ(field->text(), "75");
    EXPECT_EQ(uiBeepCount() - beeps, 3);
    ASSERT_TRUE(w.click(p.settingsRoot->find(PanelView::OkButton)));
    EXPECT_EQ(prefs_->getHandleSize(0), 75);
    openSettings(p, 0);
    ASSERT_TRUE(w.paste(field, "12abc"));
    ASSERT_TRUE(w.click(p.settingsRoot->find(PanelView::OkButton)));
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(prefs_->getHandleSize(0), 12);
    openSettings(p, 0);
    // Nineteen nines do not fit in 32 bits. The number stops at INT32_MAX instead of wrapping
    // round, and the field shows the same limit.
    ASSERT_TRUE(w.paste(field, "9999999999999999999"));
    ASSERT_TRUE(w.click(p.settingsRoot->find(PanelView::OkButton)));
    EXPECT_EQ(prefs_->getHandleSize(0), INT32_MAX);
    EXPECT_EQ(field->text(), std::to_string(INT32_MAX));
  });
  // Leading blanks and a plus sign are accepted, reading stops at the first character that is not
  // a digit, and a negative or missing number gives 0. Values above INT32_MAX are held there. In
  // the last row the 1 lies beyond the part that is read, so only zeros count.
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {{"", 0},         {"abc", 0},       {"30", 30},         {" 42", 42},        {"-5", 0},
               {"+8", 8},       {"12x3", 12},     {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
               {"99999999999999999999999", INT32_MAX}, {"00000000000000000001", 0}};  // only 19 characters read
  for (const Case& c : cases) EXPECT_EQ(frameFieldNumber(c.text), c.number) << c.text;
}

}  // namespace

namespace {

// Covers when the dialog appears and what it leaves in its texts. With all three texts present and
// no force, Run() returns 0 without a window. With the password empty it appears and returns 1,
// and it does so after Save and Cancel alike, so a caller cannot tell the two apart by the result.
TEST(AccessDialog, ShowsOnlyWhenNeededAndReadsItsFieldsOnSave) {
  namespace V = AccessDialogView;
  std::unique_ptr<FcpAccessDialog> complete = FcpAccessDialog::make("media.example", "editor", "pw", false);
  EXPECT_EQ(complete->Run(), 0);
  TempHome home;
  FakeOpener opener(home);
  std::string opened;
  // Cancel is tried first and Save second, each on a new dialog with the same starting texts, so
  // typed text from one round cannot reach the other.
  for (bool save : {false, true}) {
    std::unique_ptr<FcpAccessDialog> dialog = FcpAccessDialog::make("media.example", "editor", "", false);
    // The driver takes the place of the modal loop's user. It captures locals by reference, so the
    // previous driver is put back as soon as Run() returns.
    UiWindow::ModalDriver previous = UiWindow::setModalDriver([&](UiWindow& w) {
      ASSERT_EQ(w.name(), V::kNib);
      UiControl* root = w.root();
      EXPECT_EQ(root->find(V::ServerField)->text(), "media.example");
      EXPECT_EQ(root->find(V::PasswordField)->kind(), UiControlKind::PasswordField);
      EXPECT_EQ(w.defaultButton(), root->find(V::SaveButton));
      ASSERT_TRUE(w.click(root->find(V::HelpButton)));
      opened = opener.args();
      // Help opens the guide but must not end the dialog, which the user still has to save or
      // cancel.
      EXPECT_TRUE(w.inModalLoop());
      w.paste(root->find(V::UserField), "other");
      w.paste(root->find(V::PasswordField), "typed");
      w.click(root->find(save ? V::SaveButton : V::CancelButton));
    });
    EXPECT_EQ(dialog->Run(), 1);
    UiWindow::setModalDriver(previous);
    EXPECT_STREQ(dialog->GetServer(), "media.example");
    EXPECT_STREQ(dialog->GetUser(), save ? "other" : "editor");
    EXPECT_STREQ(dialog->GetPassword(), save ? "typed" : "");
  }
  EXPECT_EQ(opened.compare(0, 8, "file:///"), 0) << opened;
  EXPECT_NE(opened.find("UserGuide.html#EditShareAccess\n"), std::string::npos) << opened;
  std::unique_ptr<FcpAccessDialog> forced = FcpAccessDialog::make("media.example", "editor", "pw", true);
  EXPECT_EQ(forced->Run(), 1);  // no user: cancelled, the texts stay
  EXPECT_STREQ(forced->GetPassword(), "pw");
}

}  // namespace
