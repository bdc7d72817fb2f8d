/*
 * Answers the Navigation dialog's messages so that the save dialog carries the export options.
 * Customize creates the windows and negotiates the space, Start moves the custom view into the
 * dialog, installs the handlers and fills the controls, and Terminate undoes the installation. In
 * between, hits and commands reach handleOptionCommand, which passes them to the option controls
 * or opens and closes the settings window. All of it shares one FcpOptionsPanel, owned by the
 * FcpxFileDialog and handed round as client data, so the dialog object must outlive the Navigation
 * dialog that uses it.
 */
#include "plugin/FcpxFileDialog.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "ProductSettings.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "platform/PlatformFolders.h"
#include "platform/ui/UiToolbox.h"
#include "plugin/DCGImage.h"
#include "plugin/FcpOptionControls.h"
#include "plugin/FcpPanelNib.h"
#include "plugin/FcpPictures.h"
#include "plugin/InternetURL.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"

namespace C = PanelCommand;

namespace {

// Each row names a window, a view in it, the procedure and the events it wants; start resolves
// them. The logo has the same identifier in both windows, so the first column decides which one is
// meant.
const OptionHandlerRow kHandlerTable[] = {
    {PanelWhere::CustomArea, PanelView::Logo, drawAboutPicture, UiEventControlDraw},
    {PanelWhere::SettingsWindow, PanelView::Logo, drawAboutPicture, UiEventControlDraw},
    {PanelWhere::CustomArea, PanelView::CustomView, handleOptionCommand, UiEventCommandProcess | UiEventControlHit},
    // The settings window's controls lie in the tab control's panes: their
    // hits reach the handler through it.
    {PanelWhere::SettingsWindow, PanelView::Tabs, handleOptionCommand, UiEventCommandProcess | UiEventControlHit},
    {PanelWhere::SettingsWindow, PanelView::OkButton, handleOptionCommand, UiEventCommandProcess},
};

// The case is ignored, so "Song.OMF" passes, and so does the bare name ".omf". The cast to
// unsigned char is needed because tolower is undefined for negative values.
bool endsWithOmf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".omf";
}

FILE* contextLog() { return FcpExportContext::instance().log; }

// The user guide: resource string 20, a POSIX path when it begins with
// "/", else a file of the resources folder; opened by the desktop.
void openUserGuide() {
  std::string guide = getResourceString(20);
  if (guide.empty()) return;
  if (guide[0] != '/') guide = platformResourceFolder() + guide;
  DFile file(guide.c_str(), PathKindPosix);
  int status = finderOpenFile(file.hfsPath());
  if (status != 0) plog(contextLog(), "** user guide '%s' not opened (%d)\n", guide.c_str(), status);
}

void showAboutPicture() {
  DCGImage about(platformResourceFolder());
  about.setAttributes(DCGImage::kStandardHandlerAttribute);
  if (about.loadResource("FCPAbout.png")) about.showModal(1);
}

// The typed name follows the format: a name with a four-character
// extension takes the new format's.
void renameForFormat(FcpOptionsPanel& panel) {
  // With format 0, "song.omf" becomes "song.aaf". Only the dot four places from the end is tested,
  // so "clip.mov" changes too, while "song" and "a.b" stay as typed. The cut to 255 characters
  // reaches the dialog only together with a new extension.
  if (!panel.nav || !panel.prefs) return;
  static const char* const kExtensions[] = {".aaf", ".omf", ".xml"};
  std::string name = panel.nav->editFileName();
  if (name.size() > 255) name.resize(255);
  int format = panel.prefs->getFileFormat();
  if (name.size() < 4 || name[name.size() - 4] != '.' || format < 0 || format > 2) return;
  name.replace(name.size() - 4, 4, kExtensions[format]);
  panel.nav->setEditFileName(name);
}

void mouseDown(FcpOptionsPanel& panel, NavCBRec* rec) {
  UiControl* control = rec->event.control;
  UiWindow* window = rec->window;
  // Event code 1 is the classic event record's mouse-down; other events are left alone.
  if (rec->event.what != 1 || !control || !window) return;
  uint32_t modifiers = rec->event.modifiers;
  int32_t part = rec->event.part;
  if (control->id() == PanelView::Text(103)) {
    InternetURL(VANTREL_HOME_PAGE).open();
  } else if (control->id() == PanelView::Logo) {
    if ((modifiers & UiCmdKey) && (modifiers & UiOptionKey)) {
      // The hidden gesture: the XML the host hands over is copied to the
      // Desktop. (Its sound is noted in the log: there is no speaker.)
      plog(contextLog(), ">> XML copy to the Desktop asked for\n");
      // The flag is only added to those already set; the click is then tracked like one on an
      // ordinary control.
      if (panel.dialog) panel.dialog->setFlags(panel.dialog->flags() | FcpxFileDialog::FlagDumpXml);
    } else {
      showAboutPicture();
    }
  } else if (control->kind() == UiControlKind::RadioGroup) {
    // Tracking comes first because renameForFormat reads the format from the options, where the
    // click's choice has to be written before the name can follow it.
    window->track(control, modifiers, part);
    renameForFormat(panel);
    return;
  }
  window->track(control, modifiers, part);
}

// The order matters: the views are found while the extension window still exists, the custom view
// is moved, and only then are the handlers installed, since those of the custom area belong to the
// dialog's window.
void start(FcpOptionsPanel& panel, NavCBRec* rec) {
  panel.dialogWindow = rec->window;
  panel.nav = rec->context;
  if (!panel.extensionWindow || !panel.settingsWindow) return;
  panel.customView = panel.extensionWindow->root()->find(PanelView::CustomView);
  panel.groupBox = panel.customView ? panel.customView->find(PanelView::GroupBox) : nullptr;
  panel.settingsRoot = panel.settingsWindow->root();
  panel.tabControl = panel.settingsRoot->find(PanelView::Tabs);
  for (int f = 0; f < 3; ++f) panel.panes[f] = panel.tabControl ? panel.tabControl->find(PanelView::Pane(f)) : nullptr;
  if (panel.customView && panel.dialogWindow) {
    // 0x130 is version 1.3.0 in hiToolboxVersion's form. On an older toolbox the view is first
    // taken from its parent and put under the dialog's root by hand.
    if (hiToolboxVersion() < 0x130) {
      panel.dialogWindow->root()->adopt(panel.customView->parent()->release(panel.customView));
    }
    if (panel.nav) panel.nav->addControl(panel.customView);
  }
  // The extension window only carried the custom view here. The settings window is kept, as
  // showSettingsSheet shows it later.
  panel.extensionWindow.reset();
  panel.nib.reset();

  int count = 0;
  const OptionHandlerRow* rows = optionHandlerTable(&count);
  for (int i = 0; i < count; ++i) {
    bool custom = rows[i].where == PanelWhere::CustomArea;
    UiWindow* window = custom ? panel.dialogWindow : panel.settingsWindow.get();
    UiControl* within = custom ? panel.customView : panel.settingsRoot;
    UiControl* view = within ? within->find(rows[i].view) : nullptr;
    // A row whose window or view is missing is passed over, and the other handlers are still
    // installed.
    if (!window || !view) continue;
    UiWindow::HandlerRef ref = window->installHandler(view, rows[i].events, rows[i].procedure, &panel);
    // The window is kept with the reference because terminate must remove each handler from the
    // window it was installed on.
    if (ref) panel.handlers.add(PanelHandler{window, ref});
  }
  panel.keyFilter = numericKeyFilter;
  panel.validator = validateFrameField;
  for (const UiControlId& id : {PanelView::AafFrameField, PanelView::OmfFrameField}) {
    if (UiControl* field = panel.settingsRoot->find(id)) {
      field->setKeyFilter(panel.keyFilter, &panel);
      field->setValidator(panel.validator, &panel);
    }
  }
  // Without options the panel stays unfilled, but its handlers are in place.
  if (!panel.prefs) return;
  panel.shownFormat = panel.prefs->getFileFormat();
  syncAllPanes(0, panel);
  syncAllPanes(1, panel);
  fillSummaryText(panel.prefs->getFileFormat(), panel);
  if (panel.customView) resizeOptionViews(panel, panel.customView->bounds().width());
  fillOptionTexts(panel, panel.customView);
  fillOptionTexts(panel, panel.settingsRoot);
}

// The handlers and field hooks hold a pointer to the panel, so they are taken off while their
// windows still exist. The settings window itself stays, owned by the panel.
void terminate(FcpOptionsPanel& panel) {
  for (PanelHandler* h = panel.handlers.getFirst(); h; h = panel.handlers.getNext()) h->window->removeHandler(h->ref);
  panel.handlers.removeAll();
  for (UiControl* field : panel.frameFields) {
    if (!field) continue;
    field->setKeyFilter(nullptr, nullptr);
    field->setValidator(nullptr, nullptr);
  }
  panel.keyFilter = nullptr;
  panel.validator = nullptr;
  // The custom area goes with the dialog's window.
  panel.customView = nullptr;
  panel.groupBox = nullptr;
  panel.dialogWindow = nullptr;
  panel.nav = nullptr;
}

}  // namespace

FcpxFileDialog::FcpxFileDialog(const char* title, NavEventProc eventProc, NavObjectFilterProc filterProc,
                               FcpPreferences* prefs)
    : FileDialog(title, eventProc, filterProc) {
  panel_.dialog = this;
  // Without options of its own the dialog works on the export context's, so changes made in the
  // panel go straight to those.
  panel_.prefs = prefs ? prefs : FcpExportContext::instance().preferences;
}

FcpxFileDialog::~FcpxFileDialog() = default;

void* FcpxFileDialog::getClientData() { return &panel_; }

const OptionHandlerRow* optionHandlerTable(int* count) {
  if (count) *count = static_cast<int>(sizeof kHandlerTable / sizeof kHandlerTable[0]);
  return kHandlerTable;
}

// Negotiates the custom area's rectangle. An empty proposal gets the full size: {10, 20, 0, 0}
// with 560 by 230 wanted becomes {10, 20, 240, 580}. A later proposal ending at 500 on the right
// is raised to 580 again. An edge that is too small but equals the one answered last time is
// accepted.
UiRect customizeAnswer(FcpOptionsPanel& panel, const UiRect& proposal, int32_t wantedWidth, int32_t wantedHeight) {
  UiRect wanted{proposal.top, proposal.left, proposal.top + wantedHeight, proposal.left + wantedWidth};
  UiRect answer = proposal;
  if (answer.bottom == 0 && answer.right == 0) {
    answer.bottom = wanted.bottom;
    answer.right = wanted.right;
    panel.customizeCount = 0;
  } else if (panel.customizeCount <= 9) {
    if (answer.right < wanted.right && answer.right != panel.lastRight) answer.right = wanted.right;
    if (answer.bottom < wanted.bottom && answer.bottom != panel.lastBottom) answer.bottom = wanted.bottom;
    ++panel.customizeCount;
  }
  panel.lastRight = answer.right;
  panel.lastBottom = answer.bottom;
  return answer;
}

void navEventProc(int32_t message, NavCBRec* rec, void* panelState) {
  FcpOptionsPanel* panel = static_cast<FcpOptionsPanel*>(panelState);
  if (!panel || !rec) return;
  switch (message) {
    case kNavCBCustomize: {
      // The windows are made at this message because the answer needs the extension window's size.
      // If it cannot be made, the proposed rectangle is left untouched.
      if (!panel->extensionWindow) {
        registerPanelNib();
        panel->nib = UiNib::open(kPanelNib);
        if (panel->nib) {
          panel->extensionWindow = panel->nib->createWindow(kExtensionWindow);
          panel->settingsWindow = panel->nib->createWindow(kSettingsWindow);
        }
      }
      if (!panel->extensionWindow) return;
      const UiRect& size = panel->extensionWindow->bounds();
      rec->customRect = customizeAnswer(*panel, rec->customRect, size.width(), size.height());
      break;
    }
    case kNavCBStart:
      start(*panel, rec);
      break;
    case kNavCBTerminate:
      terminate(*panel);
      break;
    case kNavCBAdjustRect:
      // The view follows the new top, left and width but keeps its own height; the message texts
      // are then stretched to the new width.
      if (panel->customView) {
        UiRect b = panel->customView->bounds();
        const UiRect& r = rec->customRect;
        panel->customView->setBounds(UiRect{r.top, r.left, r.top + b.height(), r.left + r.width()});
        resizeOptionViews(*panel, r.width());
      }
      break;
    case kNavCBEvent:
      mouseDown(*panel, rec);
      break;
    default:
      break;
  }
}

bool navFilterProc(const NavItem& item, const NavFileOrFolderInfo& info, void*) {
  // Folders pass so that the user can still open them.
  if (info.isFolder) return true;
  std::string name = item.name();
  // A file reference is judged by its name alone. Other items also pass by file type, and their
  // name needs at least five characters, so a bare ".omf" does not count.
  if (item.form == NavItem::Form::FileRef) return endsWithOmf(name);
  return info.fileType == uiCode("OMFI") || info.fileType == uiCode("ATmf") || (name.size() >= 5 && endsWithOmf(name));
}

// Serves two kinds of event: commands for the format choice and the buttons, and hits, sorted by
// the kind of control. Whatever it declines answers kUiEventNotHandled, which leaves the event to
// others.
int32_t handleOptionCommand(UiEvent& event, void* panelState) {
  FcpOptionsPanel* panel = static_cast<FcpOptionsPanel*>(panelState);
  if (!panel || !event.control) return kUiEventNotHandled;
  UiControl* control = event.control;
  if (event.kind == UiEventCommandProcess) {
    if (event.fromMenu) return kUiEventNotHandled;
    switch (event.command) {
      case C::FormatChoice:
        handleRadioGroup(event.command, control, *panel, ToOptions);
        return kUiEventHandled;
      case C::Help:
        openUserGuide();
        return kUiEventHandled;
      case C::Settings:
        showSettingsSheet(*panel, true);
        return kUiEventHandled;
      case C::Ok:
        showSettingsSheet(*panel, false);
        // The summary is refilled after the sheet has closed, because closing is what writes the
        // handle lengths to the options.
        if (panel->prefs) fillSummaryText(panel->prefs->getFileFormat(), *panel);
        return kUiEventHandled;
      default:
        return kUiEventNotHandled;
    }
  }
  if (event.kind != UiEventControlHit) return kUiEventNotHandled;
  switch (control->kind()) {
    case UiControlKind::CheckBox:
    case UiControlKind::PopupButton:
      syncControlAndPrefs(control->command(), control, *panel, event.modifiers, ToOptions);
      return kUiEventHandled;
    case UiControlKind::RadioButton:
      handleRadioButton(control->command(), control, *panel, ToOptions);
      return kUiEventHandled;
    case UiControlKind::RadioGroup:
      handleRadioGroup(control->command(), control, *panel, ToOptions);
      return kUiEventHandled;
    case UiControlKind::TabControl:
      if (control->id().signature != uiCode("mtab")) return kUiEventNotHandled;
      // Tab values count from 1 and formats from 0: value 2 shows format 1, OMF.
      showFormatTab(*panel, control->value() - 1);
      return kUiEventHandled;
    default:
      return kUiEventNotHandled;
  }
}

int32_t drawAboutPicture(UiEvent& event, void*) {
  if (event.kind != UiEventControlDraw || !event.control) return kUiEventNotHandled;
  drawMaskedPict(128, 130, event.control->window(), event.control->bounds());
  return kUiEventHandled;
}

bool numericKeyFilter(UiControl&, char code, uint32_t, void*) {
  // The cast makes the comparison with 255 work where char is signed, as the code would otherwise
  // be -1. Codes 8 and 28 to 31 are backspace and the arrow keys, needed to edit the digits.
  unsigned char c = static_cast<unsigned char>(code);
  if (c == 8 || (c >= 28 && c <= 31) || (c >= '0' && c <= '9') || c == 255) return true;
  uiBeep();
  return false;
}

// Reads a leading number from at most 19 characters and stops at the first other character: "
// 12abc" gives 12, "-5" gives 0, empty text gives 0 and "3000000000" gives 2147483647.
int32_t frameFieldNumber(const std::string& fieldText) {
  std::string text = fieldText.substr(0, 19);
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Counted without overflow: anything past the largest size is the
  // largest, a negative number none.
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at each digit keeps the value at or below INT32_MAX, so the next multiplication by
    // 10 fits easily in 64 bits.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return negative ? 0 : static_cast<int32_t>(value);
}

// The number is written back as text, so the field shows what will be stored: "007" becomes "7"
// and an empty field "0".
void validateFrameField(UiControl& field, void*) { field.setText(std::to_string(frameFieldNumber(field.text()))); }

// Changes only what is shown: the options keep their file format, while shownFormat tells the
// controls which format's options they now edit. A format outside 0 to 2, or one without a pane,
// changes nothing.
void showFormatTab(FcpOptionsPanel& panel, int format) {
  if (format < 0 || format > 2 || !panel.panes[format]) return;
  UiControl* pane = panel.panes[format];
  if (panel.shownPane && panel.shownPane != pane) {
    panel.shownPane->setVisible(false);
    panel.shownPane->setEnabled(false);
  }
  pane->setEnabled(true);
  pane->setVisible(true);
  panel.shownPane = pane;
  panel.shownFormat = format;
  if (panel.tabControl) panel.tabControl->setValue(format + 1);
}

void showSettingsSheet(FcpOptionsPanel& panel, bool open) {
  UiWindow* window = panel.settingsWindow.get();
  if (!window || !panel.prefs) return;
  if (open) {
    if (panel.dialogWindow) window->centreOver(*panel.dialogWindow);
    UiControl* ok = window->root()->find(PanelView::OkButton);
    window->setDefaultButton(ok);
    // The same button serves as default and cancel, so both keys close the sheet in the same way;
    // there is no way to discard changes.
    window->setCancelButton(ok);
    for (UiControl* pane : panel.panes) {
      if (!pane) continue;
      pane->setVisible(false);
      pane->setEnabled(false);
    }
    // With every pane hidden and none recorded as shown, showFormatTab starts from a known state,
    // whichever tab was open last time.
    panel.shownPane = nullptr;
    showFormatTab(panel, panel.prefs->getFileFormat());
    window->show();
    window->select();
    return;
  }
  window->hide();
  // Both the AAF and the OMF field are stored, whichever tab is showing. XML has no handle length,
  // hence two rounds. Validating first brings the field's text into line with the stored number.
  for (int f = 0; f < 2; ++f) {
    UiControl* field = panel.frameFields[f];
    if (!field) continue;
    field->validate();
    panel.prefs->setHandleSize(f, frameFieldNumber(field->text()));
  }
}

void fillOptionTexts(FcpOptionsPanel& panel, UiControl* view) {
  if (!view || !panel.dialog) return;
  std::string extra = panel.dialog->getExtraMessage();
  if (extra.empty()) {
    // Text 100 is the line that introduces the extra message, so it is emptied when there is none
    // to introduce.
    if (UiControl* t = view->find(PanelView::Text(100))) t->setText(std::string());
  }
  if (UiControl* t = view->find(PanelView::Text(101))) t->setText(extra);
  if (UiControl* t = view->find(PanelView::Text(102))) t->setText(panel.dialog->getMessage());
  if (UiControl* t = view->find(PanelView::Text(103))) t->setText(VANTREL_WEB_ADDRESS);
}

void resizeOptionViews(FcpOptionsPanel& panel, int32_t rightEdge) {
  if (!panel.customView) return;
  // Only the two message lines stretch; the other texts keep their width. An edge of 560 puts
  // their right side at 559.
  for (int32_t id : {101, 102}) {
    UiControl* t = panel.customView->find(PanelView::Text(id));
    if (!t) continue;
    UiRect b = t->bounds();
    b.right = rightEdge - 1;
    t->setBounds(b);
  }
}

// Packs the version into one comparable number: "1.3.0" gives 256 + 48 + 0 = 304, which is 0x130.
// Parts that cannot be read count as 0, so an unknown version is taken as an old one. It is worked
// out once and kept.
int32_t hiToolboxVersion() {
  static const int32_t version = [] {
    int major = 0, minor = 0, fix = 0;
    std::sscanf(uiBundleShortVersion("com.apple.HIToolbox").c_str(), "%d.%d.%d", &major, &minor, &fix);
    return major * 256 + minor * 16 + fix;
  }();
  return version;
}

void runOptionsPanel(FcpxFileDialog& dialog, void (*user)(FcpOptionsPanel&, void*), void* userData) {
  NavDialogCreationOptions options = dialog.creationOptions() ? *dialog.creationOptions() : navDefaultCreationOptions();
  NavDialog nav(NavDialogKind::PutFile, options, navEventProc, nullptr, dialog.getClientData());
  FcpOptionsPanel* panel = dialog.panel();
  UiWindow::ModalDriver previous;
  // The driver captures by reference, so when it runs it sees the previous driver that this
  // assignment stores. Windows of other dialogs are passed on to that one.
  previous = UiWindow::setModalDriver([&](UiWindow& window) {
    if (NavDialog::of(window) != &nav) {
      if (previous) previous(window);
      return;
    }
    if (user) user(*panel, userData);
    // Cancelling after the user function ends the dialog's run without a save.
    nav.cancel();
  });
  nav.run();
  // The driver refers to locals of this function, so the previous one must be back in place before
  // it returns.
  UiWindow::setModalDriver(previous);
}
