/*
 * Runs the whole save dialog with the options panel inside it, played by a scripted user whose
 * steps take place while the dialog is open. Most tests go through save(), which hands the started
 * panel to a callback and then saves in the temporary home, so they can check both the live
 * controls and the resulting path. The size negotiation, the file filter and the general file
 * dialogs are tested directly, without the panel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/FcpPreferences.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "plugin/FcpxFileDialog.h"
#include "plugin/FileDialog.h"
#include "share/DFile.h"
#include "share/ResourceStrings.h"
#include "share/Settings.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/ScriptedNavUser.h"
#include "tests/support/TempHome.h"

namespace {

namespace C = PanelCommand;

class SaveDialog : public ::testing::Test {
 protected:
  // Also called once per row by the renaming test. The preferences are dropped before the store
  // whose raw pointer they were given.
  void SetUp() override {
    resetSettingsToDefaults();
    prefs_.reset();
    store_.reset(PreferencesStore::onFile(home_.file("prefs.plist")));
    prefs_.reset(new FcpPreferences(VANTREL_RESOURCE_DIR, store_.get(), &credentials_));
  }

  // Runs the export's save dialog with the panel; the user acts on the
  // started panel, then saves in the home folder.
  bool save(FcpxFileDialog& dialog, DFile* out, const char* proposed,
            const std::function<void(NavDialog&, FcpOptionsPanel&)>& user) {
    // The scripted user must exist before saveFile() starts and live until it returns. The hook
    // captures locals by reference, which is sound because it runs inside that call. It asks for
    // the panel only then, when the panel has been started.
    ScriptedNavUser nav;
    ScriptedNavUser::Answer a = ScriptedNavUser::save(home_.path() + "/");
    a.name.clear();  // the name the dialog holds
    a.before = [&](NavDialog& d) { user(d, *dialog.panel()); };
    nav.push(a);
    return dialog.saveFile(out, proposed);
  }

  // Declared so that prefs_ is destroyed before the credentials, the store and the folder it
  // depends on.
  TempHome home_;
  std::unique_ptr<PreferencesStore> store_;
  CredentialStoreMemory credentials_;
  std::unique_ptr<FcpPreferences> prefs_;
};

// Choosing a format replaces the last three-letter ending of the name and keeps the rest:
// "a.b.aaf" becomes "a.b.omf", and even a bare ".aaf" becomes ".omf". In the rows without such an
// ending, "x" and "x.aa", the name stays as typed and no ending is added.
TEST_F(SaveDialog, TheFormatChoiceRenamesTheTypedFile) {
  struct Case {
    const char* typed;
    int choice;  // 1 AAF, 2 OMF, 3 XML
    const char* saved;
  } cases[] = {
      {"x.aaf", 2, "x.omf"},  {"cut.omf", 3, "cut.xml"}, {"a.b.aaf", 2, "a.b.omf"}, {".aaf", 2, ".omf"},
      {"x", 2, "x"},          {"x.aa", 2, "x.aa"},       {"take.wav", 1, "take.aaf"},
  };
  for (const Case& c : cases) {
    SetUp();
    FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
    DFile out;
    ASSERT_TRUE(save(dialog, &out, c.typed, [&](NavDialog& nav, FcpOptionsPanel& p) {
      UiControl* choice = p.customView->findByCommand(C::FormatChoice);
      ASSERT_TRUE(nav.mouseDown(choice, 0, c.choice));
      // The pop-up counts from 1 and the preference from 0, so item 2 stores 1.
      EXPECT_EQ(prefs_->getFileFormat(), c.choice - 1);
      EXPECT_EQ(p.shownFormat, c.choice - 1);
    }));
    EXPECT_EQ(std::string(out.posixPath()), home_.path() + "/" + c.saved) << c.typed;
  }
}

TEST_F(SaveDialog, TheLogosHiddenGestureAsksForTheXmlCopyAndAPlainClickShowsThePicture) {
  FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
  std::vector<std::string> pictureLog;
  int pictures = 0;
  // Plays the user of the picture window. The log is copied before the click, because the click
  // closes the window.
  UiWindow::ModalDriver previous = UiWindow::setModalDriver([&](UiWindow& w) {
    ++pictures;
    pictureLog = w.drawLog();
    w.click(w.root());  // a click closes it
  });
  DFile out;
  ASSERT_TRUE(save(dialog, &out, "cut.aaf", [&](NavDialog& nav, FcpOptionsPanel& p) {
    UiControl* logo = p.customView->find(PanelView::Logo);
    ASSERT_TRUE(nav.mouseDown(logo, UiCmdKey));  // Command alone: the picture
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(dialog.flags(), 0u);
    // With Option added, the same click sets the dump flag and opens no picture, so the count
    // stays at 1.
    ASSERT_TRUE(nav.mouseDown(logo, UiCmdKey | UiOptionKey));
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(dialog.flags(), static_cast<uint32_t>(FcpxFileDialog::FlagDumpXml));
  }));
  UiWindow::setModalDriver(previous);
  // Rectangles are written top, left, bottom, right, so 0,0,120,240 is 240 wide and 120 high, the
  // size of the image.
  EXPECT_EQ(pictureLog, (std::vector<std::string>{"show with the zoom transition", "clear 0,0,120,240",
                                                  "image 240x120 in 0,0,120,240", "flush"}));
}

TEST_F(SaveDialog, TheLogoIsDrawnThroughItsMask) {
  FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
  DFile out;
  ASSERT_TRUE(save(dialog, &out, "cut.aaf", [&](NavDialog&, FcpOptionsPanel& p) {
    UiControl* logo = p.customView->find(PanelView::Logo);
    // Empties the log so that only the one draw call below is compared.
    p.dialogWindow->clearDrawLog();
    p.dialogWindow->draw(logo);
    const UiRect& r = logo->bounds();
    EXPECT_EQ(p.dialogWindow->drawLog(),
              (std::vector<std::string>{"erase " + r.text(), "picture 128 through mask 130 in " + r.text()}));
    UiPort& port = p.dialogWindow->port();
    EXPECT_GT(port.inkIn(r), 0);
    EXPECT_EQ(port.pixel(r.left, r.top), 255);  // the mask's corner keeps the ground
  }));
}

// Checks the table of handlers, then their life: five are installed while the dialog is open,
// three of them on the settings window, and none is left after it closes.
TEST_F(SaveDialog, TheHandlersComeAndGoWithThePanel) {
  int count = 0;
  const OptionHandlerRow* rows = optionHandlerTable(&count);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(rows[0].procedure, drawAboutPicture);
  EXPECT_EQ(rows[1].where, PanelWhere::SettingsWindow);
  EXPECT_EQ(rows[2].view, PanelView::CustomView);
  EXPECT_EQ(rows[2].events, UiEventCommandProcess | UiEventControlHit);
  EXPECT_EQ(rows[3].view, PanelView::Tabs);
  // The settings window's controls lie in the tab control's panes: their
  // hits reach the handler through it.
  EXPECT_EQ(rows[3].events, UiEventCommandProcess | UiEventControlHit);
  EXPECT_EQ(rows[4].view, PanelView::OkButton);
  FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
  DFile out;
  int installed = 0;
  ASSERT_TRUE(save(dialog, &out, "cut.aaf", [&](NavDialog&, FcpOptionsPanel& p) {
    // Copied out because the count has dropped to 0 by the time saveFile() returns.
    installed = p.handlers.count();
    EXPECT_EQ(p.settingsWindow->handlerCount(), 3);
    EXPECT_NE(p.settingsRoot->find(PanelView::AafFrameField)->keyFilter(), nullptr);
    EXPECT_GE(hiToolboxVersion(), 0x130);
  }));
  EXPECT_EQ(installed, 5);
  // The panel, its settings window and its fields outlive the dialog's run, but the handlers, key
  // filter and validator must be gone from them.
  FcpOptionsPanel* p = dialog.panel();
  EXPECT_EQ(p->handlers.count(), 0);
  EXPECT_EQ(p->settingsWindow->handlerCount(), 0);
  EXPECT_EQ(p->frameFields[0]->keyFilter(), nullptr);
  EXPECT_EQ(p->frameFields[0]->validator(), nullptr);
}

TEST_F(SaveDialog, TheWebLinkAndTheHelpButtonOpenThroughTheOpener) {
  FakeOpener opener(home_);
  FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
  DFile out;
  std::string link, help;
  ASSERT_TRUE(save(dialog, &out, "cut.aaf", [&](NavDialog& nav, FcpOptionsPanel& p) {
    ASSERT_TRUE(nav.mouseDown(p.customView->find(PanelView::Text(103))));
    // Read before the next click, so the link and the help page are each checked against their own
    // opening.
    link = opener.args();
    ASSERT_TRUE(nav.mouseDown(p.customView->findByCommand(C::Help)));
    help = opener.args();
  }));
  EXPECT_EQ(link.compare(0, 8, "https://"), 0) << link;
  EXPECT_EQ(link.find('\n'), link.size() - 1) << link;  // one argument
  EXPECT_NE(help.find(std::string(VANTREL_RESOURCE_DIR) + "/" + getResourceString(20)), std::string::npos) << help;
}

// Guards the ids and commands that the code looks up, so that a control lost from the nib shows up
// here by name.
TEST_F(SaveDialog, TheNibHoldsEveryIdAndCommand) {
  FcpxFileDialog dialog("Vantrel", navEventProc, navFilterProc, prefs_.get());
  DFile out;
  ASSERT_TRUE(save(dialog, &out, "cut.aaf", [&](NavDialog& nav, FcpOptionsPanel& p) {
    for (UiControlId id : {PanelView::CustomView, PanelView::GroupBox, PanelView::Logo}) {
      EXPECT_NE(p.customView->find(id), nullptr) << id.text();
    }
    // 110 and 119 are the ends of the label column, 120 and 129 those of the value column.
    for (int32_t t : {100, 101, 102, 103, 110, 119, 120, 129}) EXPECT_NE(p.customView->find(PanelView::Text(t)), nullptr);
    for (uint32_t c : {C::FormatChoice, C::Settings, C::Help}) EXPECT_NE(p.customView->findByCommand(c), nullptr);
    for (UiControlId id : {PanelView::Logo, PanelView::Tabs, PanelView::OkButton, PanelView::Pane(0), PanelView::Pane(1),
                           PanelView::Pane(2), PanelView::AafFrameField, PanelView::OmfFrameField}) {
      EXPECT_NE(p.settingsRoot->find(id), nullptr) << id.text();
    }
    EXPECT_EQ(p.settingsRoot->find(PanelView::OkButton)->command(), C::Ok);
    // Indexed by format: AAF, OMF, XML. Commands such as Handles appear in two panes, so each is
    // searched for in its own pane.
    const std::vector<std::vector<uint32_t>> panes = {
        {C::Effects, C::Project, C::Compression, C::AmaLink, C::MediaServer, C::VideoLink, C::VideoCreate, C::AudioLink,
         C::AudioCreate, C::AudioEmbed, C::AafAudioFile, C::SampleRate, C::SampleSize, C::Handles, C::FrameCount,
         C::FramesText, C::MediaTcFps},
        {C::OmfComposition, C::OmfDaw, C::OmfAudioCreate, C::OmfAudioEmbed, C::OmfAudioFile, C::SampleRate,
         C::SampleSize, C::Handles, C::FrameCount, C::FramesText},
        {C::Prune}};
    for (int f = 0; f < 3; ++f) {
      for (uint32_t c : panes[static_cast<size_t>(f)]) EXPECT_NE(p.panes[f]->findByCommand(c), nullptr) << f << uiCodeText(c);
    }
    // The radio buttons of one choice share an identifier.
    EXPECT_EQ(p.panes[0]->findByCommand(C::AudioLink)->id(), p.panes[0]->findByCommand(C::AudioEmbed)->id());
    EXPECT_NE(p.panes[0]->findByCommand(C::AudioLink)->id(), p.panes[0]->findByCommand(C::VideoLink)->id());
    // A wider dialog widens the message texts to its edge.
    nav.resizeCustomArea(700);
    EXPECT_EQ(p.customView->bounds().width(), 700);
    // The right edge stays one short of the width: 700 gives 699.
    EXPECT_EQ(p.customView->find(PanelView::Text(102))->bounds().right, 699);
  }));
}

// Checks how the panel answers the size it is offered. With none proposed, the answer is the
// origin plus the wanted size: top 300 plus 230 gives bottom 530, and left 0 plus 560 gives right
// 560.
TEST_F(SaveDialog, TheCustomAreasNegotiation) {
  FcpOptionsPanel p;
  // No size proposed: the wanted one at once, the count reset.
  p.customizeCount = 7;
  EXPECT_EQ(customizeAnswer(p, UiRect{300, 0, 0, 0}, 560, 230), (UiRect{300, 0, 530, 560}));
  EXPECT_EQ(p.customizeCount, 0);
  // A dialog that keeps offering less: raised ten times, then accepted.
  int raised = 0;
  UiRect answer;
  for (int round = 0; round < 12; ++round) {
    answer = customizeAnswer(p, UiRect{300, 0, 500, 400}, 560, 230);
    if (answer.right == 560) ++raised;
  }
  EXPECT_EQ(raised, 10);
  EXPECT_EQ(answer, (UiRect{300, 0, 500, 400}));
  // An offer as large as wanted, or larger, is taken as it is.
  p.customizeCount = 0;
  EXPECT_EQ(customizeAnswer(p, UiRect{300, 0, 600, 700}, 560, 230), (UiRect{300, 0, 600, 700}));
}

// A FileRef is judged by its ending in either case, and a matching type code does not help
// "a.aaf". A FileSpec may also pass by type code, which lets "noext" through. Folders are shown so
// that the user can move about.
TEST_F(SaveDialog, TheFilterShowsFoldersAndOmfFiles) {
  struct Case {
    NavItem::Form form;
    const char* path;
    bool folder;
    uint32_t type;
    bool shown;
  } cases[] = {
      {NavItem::Form::FileRef, "/m/a.omf", false, 0, true},
      {NavItem::Form::FileRef, "/m/A.OMF", false, 0, true},
      {NavItem::Form::FileRef, "/m/.omf", false, 0, true},
      {NavItem::Form::FileRef, "/m/a.aaf", false, uiCode("OMFI"), false},
      {NavItem::Form::FileRef, "/m/folder", true, 0, true},
      {NavItem::Form::FileSpec, "/m/a.omf", false, 0, true},
      {NavItem::Form::FileSpec, "/m/.omf", false, 0, false},  // a name of at least 5 characters
      {NavItem::Form::FileSpec, "/m/noext", false, uiCode("OMFI"), true},
      {NavItem::Form::FileSpec, "/m/noext", false, uiCode("ATmf"), true},
      {NavItem::Form::FileSpec, "/m/a.wav", false, uiCode("WAVE"), false},
  };
  for (const Case& c : cases) {
    NavItem item{c.form, c.path};
    NavFileOrFolderInfo info;
    info.isFolder = c.folder;
    info.fileType = c.type;
    EXPECT_EQ(navFilterProc(item, info, nullptr), c.shown) << c.path;
  }
}

// Runs the general dialog through nine scripted answers, first those that must fail and then those
// that succeed.
TEST_F(SaveDialog, FileDialogsAnswerWithFilesAndACancelChangesNothing) {
  FileDialog dialog("Choose", nullptr, nullptr);
  EXPECT_EQ(dialog.creationOptions()->optionFlags, 0x801u);
  EXPECT_EQ(dialog.creationOptions()->windowTitle, "Choose");
  EXPECT_EQ(dialog.setMessage("m"), 0);
  EXPECT_STREQ(dialog.getMessage(), "m");
  dialog.setLabel("Export");
  dialog.setName("n");
  dialog.setExtraMessage("x");
  EXPECT_STREQ(dialog.getLabel(), "Export");
  EXPECT_STREQ(dialog.getName(), "n");
  EXPECT_STREQ(dialog.getExtraMessage(), "x");
  int data = 0;
  EXPECT_EQ(dialog.setClientData(&data), &data);
  dialog.setTypeList(uiCode("RimQ"), 2, uiCode("OMFI"), uiCode("AAFf"));
  // The list is stored flat: the first code, a 0, the number of types, then the types themselves.
  // The count passed must match the codes that follow it.
  EXPECT_EQ(dialog.typeList(), (std::vector<uint32_t>{uiCode("RimQ"), 0, 2, uiCode("OMFI"), uiCode("AAFf")}));

  ScriptedNavUser user;
  // Starts with a known path, so that any write to it by a refused dialog would show.
  DFile out("/kept/as/it/was", PathKindPosix);
  // Cancelled, or a reply without a usable first item: the file stays.
  user.push(ScriptedNavUser::Answer());
  EXPECT_FALSE(dialog.saveFile(&out, "cut.aaf"));
  ScriptedNavUser::Answer unnamed = ScriptedNavUser::save(home_.path() + "/");
  unnamed.name.clear();
  user.push(unnamed);
  EXPECT_FALSE(dialog.saveFile(&out, ""));
  user.push(ScriptedNavUser::choose({}));
  EXPECT_FALSE(dialog.chooseFile(&out));
  user.push(ScriptedNavUser::choose({""}));
  EXPECT_FALSE(dialog.chooseFolder(&out));
  EXPECT_STREQ(out.posixPath(), "/kept/as/it/was");
  // The typed name joins the folder, a "/" in it written as ":".
  ScriptedNavUser::Answer a = ScriptedNavUser::save(home_.path() + "/");
  a.name = "reel 1/take 2.aaf";
  user.push(a);
  ASSERT_TRUE(dialog.saveFile(&out, "proposed.aaf"));
  EXPECT_EQ(std::string(out.posixPath()), home_.path() + "/reel 1:take 2.aaf");
  EXPECT_EQ(user.proposedNames().back(), "proposed.aaf");
  // The proposed name when the user keeps it; "replace" is the user's.
  a.name.clear();
  a.replacing = true;
  user.push(a);
  // The two bytes of the accented letter must come back unchanged in the path.
  ASSERT_TRUE(dialog.saveFile(&out, "Caf\xc3\xa9.aaf"));
  EXPECT_EQ(std::string(out.posixPath()), home_.path() + "/Caf\xc3\xa9.aaf");
  EXPECT_TRUE(dialog.replacing());

  std::string one = home_.file("one.omf"), two = home_.file("two.omf");
  TempHome::writeFile(one, "x");
  TempHome::writeFile(two, "x");
  user.push(ScriptedNavUser::choose({one, two}));
  // The user picked two files, but a single choice takes only the first. The same answer given to
  // chooseFiles() returns both, in order.
  ASSERT_TRUE(dialog.chooseFile(&out));
  EXPECT_EQ(std::string(out.posixPath()), one);
  TList<DFile> files;
  user.push(ScriptedNavUser::choose({one, two}));
  ASSERT_TRUE(dialog.chooseFiles(&files));
  ASSERT_EQ(files.count(), 2);
  EXPECT_EQ(std::string(files.getAt(1)->posixPath()), two);
  user.push(ScriptedNavUser::choose({home_.path()}));
  ASSERT_TRUE(dialog.chooseFolder(&out));
  EXPECT_EQ(std::string(out.posixPath()), home_.path());
  // One entry for each dialog run, the refused ones included, in the order they were opened.
  EXPECT_EQ(user.kinds(), (std::vector<NavDialogKind>{NavDialogKind::PutFile, NavDialogKind::PutFile,
                                                      NavDialogKind::GetFile, NavDialogKind::ChooseFolder,
                                                      NavDialogKind::PutFile, NavDialogKind::PutFile,
                                                      NavDialogKind::GetFile, NavDialogKind::GetFile,
                                                      NavDialogKind::ChooseFolder}));
}

// With no event and filter procedures the dialog still saves, but no custom area is added. panel()
// still returns an object, with its customView null, so callers have to check that member.
TEST_F(SaveDialog, WithoutThePanelsProceduresThereIsNoPanel) {
  FcpxFileDialog dialog("Vantrel", nullptr, nullptr, prefs_.get());
  ScriptedNavUser user;
  // Starts as true, so the test also fails if the hook is never run.
  bool sawPanel = true;
  ScriptedNavUser::Answer a = ScriptedNavUser::save(home_.path() + "/");
  a.before = [&](NavDialog& nav) { sawPanel = nav.window()->root()->childCount() > 0; };
  user.push(a);
  DFile out;
  ASSERT_TRUE(dialog.saveFile(&out, "cut.aaf"));
  EXPECT_FALSE(sawPanel);
  EXPECT_EQ(dialog.panel()->customView, nullptr);
  EXPECT_EQ(std::string(out.posixPath()), home_.path() + "/cut.aaf");
}

}  // namespace
