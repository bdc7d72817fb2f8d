/*
 * Keeps the controls of the export options panel in step with the preferences, in both directions,
 * and writes a text summary of the options. Loading runs from syncAllPanes through
 * syncPaneControls, which passes controls by kind to three handlers; the same handlers carry a
 * changed control back to the preferences when the direction is not ToControl. They take the
 * format from panel.shownFormat, so it must be right before they are called. After most changes
 * updateControlStates enables or disables groups of controls by the bits that optionControlMask
 * derives from the preferences, and disabledReason puts the same mask into words.
 */
#include "plugin/FcpOptionControls.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "plugin/FcpAccessDialog.h"
#include "share/TListIterator.h"

namespace C = PanelCommand;

namespace {

// The rows of the summary, by format; each table ends at a row without a
// label.
const OptionSummaryRow kAafSummary[] = {
    {110, 120, "Effect:", "%s", 11, {"None", "AAF Edit Protocol", "AAF Edit Protocol", "Avid Compatible", ""}},
    {111, 121, "Project:", "%s", 3, {"NA"}},
    {112, 122, "Video:", "%s", 9, {"Link to existing", "Create %s media", "Embedded %s media"}},
    {113, 123, "Audio:", "%s", 10, {"Link to existing", "Create %s media", "Embedded media"}},
    {114, 124, "Sample rate:", "%dHz", 6, {}},
    {115, 125, "Sample size:", "%db", 7, {}},
    {116, 126, "Handles:", "%s%s", 8, {"???", "Entire clip", "No Handles", " frames"}},
    {117, 127, "24fps TC:", "%s", 12, {"no change", "convert to 30fps"}},
    {0, 0, nullptr, nullptr, 0, {}},
};
// The fifth column picks the case of summaryValue that works out the row's value. Ids are reused
// between formats (112 is "Video:" for AAF and "Audio:" here), which is why fillSummaryText clears
// the fields before filling them.
const OptionSummaryRow kOmfSummary[] = {
    {110, 120, "OMF output:", "%s", 2, {"", "Composition only", "for DAWS"}},
    {112, 122, "Audio:", "%s %s", 5, {"Link to existing", "External", "Embedded"}},
    {113, 123, "Sample rate:", "%dHz", 6, {}},
    {114, 124, "Sample size:", "%db", 7, {}},
    {115, 125, "Handles:", "%s%s", 8, {"???", "Entire clip", "No Handles", " frames"}},
    {0, 0, nullptr, nullptr, 0, {}},
};
const OptionSummaryRow kXmlSummary[] = {
    {112, 122, "prune to workspace", "%s", 1, {"off", "on"}},
    {0, 0, nullptr, nullptr, 0, {}},
};

// The controls each group of the mask enables, by format.
struct GroupRow {
  // The bit of optionControlMask that decides whether these commands are enabled.
  uint32_t bit;
  int formats;  // bits: 1 AAF, 2 OMF, 4 XML
  // Filled up with zeros when a group has fewer than four; updateControlStates skips the zeros.
  uint32_t commands[4];
};
// A group can have several rows, since formats may use different commands for the same choice:
// GroupAudioFile means AafAudioFile for AAF (1) but OmfAudioFile for OMF and XML (2 + 4 = 6). A
// control whose command is in no row is left alone by updateControlStates.
const GroupRow kGroups[] = {
    {GroupHandles, 3, {C::Handles, C::FrameCount, C::FramesText}},
    {GroupRates, 3, {C::SampleRate, C::SampleSize}},
    {GroupAudioFile, 1, {C::AafAudioFile}},
    {GroupAudioFile, 6, {C::OmfAudioFile}},
    {GroupAudioMedia, 2, {C::OmfAudioCreate, C::OmfAudioEmbed}},
    {GroupAudioMedia, 1, {C::AudioLink, C::AudioEmbed, C::AudioCreate}},
    {GroupVideo, 1, {C::VideoCreate, C::VideoLink, C::Project, C::Compression}},
    {GroupTimecode, 1, {C::MediaTcFps}},
    {GroupMediaServer, 1, {C::MediaServer}},
    {GroupAmaLink, 1, {C::AmaLink}},
};

// An index outside 0 to 4, or an entry left null, gives an empty text, so callers can pass an
// option's value without checking it first.
const char* choice(const OptionSummaryRow& row, int index) {
  if (index < 0 || index >= 5 || !row.choices[index]) return "";
  return row.choices[index];
}

// The format with its "%s" filled in order by the texts (a format with
// fewer keeps the texts left over out; one without stays as it is).
std::string fill(const char* format, std::initializer_list<std::string> texts) {
  // Texts go in as they are and are not scanned again, so a "%s" inside a name is kept. "%s%s"
  // with "12" and " frames" gives "12 frames"; a "%s" beyond the last text stays in the result.
  std::string out;
  auto next = texts.begin();
  for (const char* p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next != texts.end()) {
      out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The format must take exactly one int, as "%dHz" does: 48000 gives "48000Hz". A result longer
// than 63 characters is cut.
std::string fillNumber(const char* format, int value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

bool projectAt24(const FcpPreferences& prefs, int format) {
  // The cast drops the fraction, so 23.976 becomes 23 and passes, while 29.97 becomes 29 and does
  // not.
  int rate = static_cast<int>(prefs.projectInfo(format)->editRate);
  return rate == 23 || rate == 24;
}

// The enabled project type at a 1-based position, else the first enabled
// one (the choice a compression list is built from).
const FcpProjectInfo* projectForList(const FcpPreferences& prefs, int selector) {
  // Disabled types are not counted, which matches the numbering of the project popup. With A
  // enabled, B disabled and C enabled, selector 2 gives C; selector 0 or 3 falls back to A. The
  // result is null when no type is enabled.
  const FcpProjectInfo* first = nullptr;
  int counted = 0;
  TListIterator<FcpProjectInfo> it(prefs.projects());
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (!p->enabled) continue;
    if (!first) first = p;
    if (++counted == selector) return p;
  }
  return first;
}

// Formats 0, 1 and 2 give 1, 2 and 4, the bits of GroupRow::formats. Another format gives 0, which
// matches no row.
int formatBit(int format) { return format >= 0 && format <= 2 ? 1 << format : 0; }

// Turns off the other buttons of the parent that share the button's
// identifier (the buttons of one choice).
void turnOffOthers(UiControl* button) {
  UiControl* parent = button->parent();
  if (!parent) return;
  for (int i = 0; i < parent->childCount(); ++i) {
    UiControl* b = parent->childAt(i);
    // Matching on the identifier lets several independent choices share one parent.
    if (b != button && b->kind() == UiControlKind::RadioButton && b->id() == button->id()) b->setValue(0);
  }
}

// Changes the buttons only; the caller has to store the matching preference itself. The others are
// cleared in the found button's own parent, which may be a group box below the control's parent.
void turnOn(UiControl* control, uint32_t command) {
  UiControl* button = findSiblingByCommand(control, command);
  if (!button) return;
  button->setValue(1);
  turnOffOthers(button);
}

// The media-server check box: an Option-click runs the access dialog
// forced and keeps the choice; turning it on asks for what is missing.
void mediaServerHit(UiControl* control, FcpOptionsPanel& panel, uint32_t modifiers) {
  FcpPreferences& prefs = *panel.prefs;
  int f = panel.shownFormat;
  bool forced = (modifiers & UiOptionKey) != 0;
  // The click has already changed the check box, so its value is put back from the preference
  // before the dialog runs.
  if (forced) control->setValue(prefs.getEditShareMedia(f) ? 1 : 0);
  if (forced || control->value() != 0) runMediaServerAccess(panel, f, forced);
  if (!forced) prefs.setEditShareMedia(f, control->value() != 0);
  if (panel.settingsWindow) panel.settingsWindow->select();
}

}  // namespace

// Gives true only when the dialog was confirmed and its values were stored. A dialog that is not
// made, or that ends with anything but 1, leaves the preferences as they were.
bool runMediaServerAccess(FcpOptionsPanel& panel, int format, bool forced) {
  FcpPreferences& prefs = *panel.prefs;
  std::unique_ptr<FcpAccessDialog> dialog = FcpAccessDialog::make(
      prefs.getEditShareServer(format), prefs.getEditShareUser(format), prefs.getEditSharePasswd(format), forced);
  if (!dialog) return false;
  dialog->SetParentWindow(panel.dialogWindow);
  if (dialog->Run() != 1) return false;
  // Server, user and password are stored together after the confirmation, so a cancelled dialog
  // cannot leave a mix of old and new access data.
  prefs.setEditShareServer(format, dialog->GetServer());
  prefs.setEditShareUser(format, dialog->GetUser());
  prefs.setEditSharePasswd(format, dialog->GetPassword());
  return true;
}

// The caller walks the table up to the row whose label is null. An unknown format gives a null
// table, which fillSummaryText treats as having no rows.
const OptionSummaryRow* optionSummaryTable(int format) {
  switch (format) {
    case 0: return kAafSummary;
    case 1: return kOmfSummary;
    case 2: return kXmlSummary;
    default: return nullptr;
  }
}

const char* summaryAudioFormatName(int audioFormat) {
  static const char* const kNames[] = {"???", "WAVE", "AIFF", "PCM"};
  return audioFormat >= 0 && audioFormat <= 3 ? kNames[audioFormat] : kNames[0];
}

// The order of the tests sets the priority: for AAF the media server comes before the AMA link,
// and either one leaves just its own group enabled. The individual media choices count only when
// both are off. disabledReason tests in the same order, so a change here has to be made there too.
uint32_t optionControlMask(const FcpPreferences& prefs, int format) {
  if (format == 0) {
    if (prefs.getEditShareMedia(0)) return GroupMediaServer;
    if (prefs.getAmaLink(0)) return GroupAmaLink;
    // Neither the media server nor the AMA link: the media choices decide.
    int video = prefs.getVideoMedia(0, true);
    int audio = prefs.getAudioMedia(0, false);
    // The video choice only matters while audio is neither 1 nor 2, since those replace the mask:
    // video 1 with audio 2 gives 219, the same as video 0 with audio 2. The timecode group is
    // added when both are 0 and the project runs at 23 or 24.
    uint32_t mask = video != 0 ? 217 : 216;
    if (audio == 1) mask = 223;
    if (audio == 2) mask = 219;
    if (video == 0 && audio == 0 && projectAt24(prefs, 0)) mask |= GroupTimecode;
    return mask;
  }
  // Any OMF mode but 2 turns every OMF group off, whatever the audio choice is.
  if (format == 1) {
    if (prefs.getOmfMode(1) != 2) return 0;
    switch (prefs.getAudioMedia(1, false)) {
      case 2: return 11;
      case 1: return 15;
      case 0: return 8;
      default: return 0;
    }
  }
  return 0;
}

uint32_t optionGroupOf(int format, uint32_t command) {
  for (const GroupRow& g : kGroups) {
    // The same command may be looked up for several formats, so rows of other formats are passed
    // over before the commands are compared.
    if (!(g.formats & formatBit(format))) continue;
    for (uint32_t c : g.commands) {
      if (c == command) return g.bit;
    }
  }
  return 0;
}

// On true, by names the command of the control responsible and why holds the text to show. On
// false neither is written, so the caller must not read them. A command without a group gives
// false.
bool disabledReason(const FcpPreferences& prefs, int format, uint32_t command, uint32_t* by, std::string* why) {
  uint32_t group = optionGroupOf(format, command);
  if (!group || (optionControlMask(prefs, format) & group)) return false;
  // Matches the exception at the end of updateControlStates, which enables the project type after
  // the mask has been applied.
  if (format == 0 && command == C::Project) return false;  // always enabled
  auto say = [&](uint32_t c, const std::string& text) {
    *by = c;
    *why = text;
    return true;
  };
  if (format == 0) {
    if (prefs.getEditShareMedia(0)) return say(C::MediaServer, "the media server is on");
    if (prefs.getAmaLink(0)) return say(C::AmaLink, "the AMA link is on");
    int video = prefs.getVideoMedia(0, true);
    int audio = prefs.getAudioMedia(0, false);
    switch (group) {
      case GroupHandles:
        return say(C::AudioCreate, "no media is created or embedded");
      case GroupRates:
        return say(C::AudioCreate, "audio is linked to existing media");
      case GroupAudioFile:
        return say(C::AudioCreate, audio == 2 ? "audio is embedded" : "audio is linked to existing media");
      case GroupTimecode:
        if (video != 0) return say(C::VideoCreate, "video media is created");
        if (audio != 0) return say(C::AudioCreate, audio == 2 ? "audio is embedded" : "audio media is created");
        // Getting here means that video and audio are both 0, so the frame rate of the project is
        // the one condition left that can have kept the timecode group off.
        return say(C::Project, "the project type '" + std::string(prefs.projectInfo(0)->name.getString()) +
                                   "' does not run at 23.976 or 24 fps");
      default:
        break;
    }
    // A command of 0 tells the caller that no single control is to blame.
    return say(0, "the options leave it off");
  }
  if (format == 1) {
    if (prefs.getOmfMode(1) != 2) return say(C::OmfDaw, "the OMF output is a composition only");
    int audio = prefs.getAudioMedia(1, false);
    if (audio == 2) return say(C::AudioCreate, "audio is embedded");
    return say(C::AudioCreate, "audio is linked to existing media");
  }
  return false;
}

// Searches depth first in child order and returns the first match. The excluded control is skipped
// together with its children.
UiControl* findControlByCommand(UiControl* parent, const UiControl* excluded, uint32_t command) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    UiControl* c = parent->childAt(i);
    if (c == excluded) continue;
    if (c->command() == command) return c;
    // Group boxes are the one kind searched inside; controls within user panes or radio groups are
    // not found from outside them.
    if (c->kind() == UiControlKind::GroupBox) {
      if (UiControl* found = findControlByCommand(c, excluded, command)) return found;
    }
  }
  return nullptr;
}

// The search starts at the control's parent and goes downwards, so the control must sit at a level
// from which the wanted one can be reached. The control itself is left out.
UiControl* findSiblingByCommand(UiControl* control, uint32_t command) {
  return control ? findControlByCommand(control->parent(), control, command) : nullptr;
}

void enableSiblingByCommand(UiControl* control, uint32_t command, bool enable) {
  if (UiControl* sibling = findSiblingByCommand(control, command)) sibling->setEnabled(enable);
}

void updateControlStates(FcpOptionsPanel& panel, UiControl* control) {
  if (!panel.prefs || !control) return;
  int format = panel.shownFormat;
  // The mask is computed from the preferences and not from the controls, so a new value must be
  // stored before this is called. The control passed in is the starting point of the search and
  // keeps its own enabled state.
  uint32_t mask = optionControlMask(*panel.prefs, format);
  for (const GroupRow& g : kGroups) {
    if (!(g.formats & formatBit(format))) continue;
    for (uint32_t c : g.commands) {
      if (c) enableSiblingByCommand(control, c, (mask & g.bit) != 0);
    }
  }
  // The AAF project type can always be chosen.
  if (format == 0) enableSiblingByCommand(control, C::Project, true);
}

// Commands other than Project and Compression leave the popup untouched. The project names are
// listed without the disabled types, so that an item's position equals the selector projectForList
// counts by.
void fillProjectPopups(uint32_t command, UiControl* popup, FcpOptionsPanel& panel) {
  if (!popup || !panel.prefs) return;
  std::vector<std::string> names;
  if (command == C::Project) {
    TListIterator<FcpProjectInfo> it(panel.prefs->projects());
    for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
      if (p->enabled) names.push_back(p->name.getString());
    }
  } else if (command == C::Compression) {
    // The compressions depend on the selected project type, so the project selector must be stored
    // before this menu is filled.
    const FcpProjectInfo* project = projectForList(*panel.prefs, panel.prefs->getProjectSelector(panel.shownFormat));
    if (project) {
      TListIterator<FcpCompressionInfo> it(project->compressions);
      for (FcpCompressionInfo* c = it.getFirst(); c; c = it.getNext()) names.push_back(c->name.getString());
    }
  } else {
    return;
  }
  popup->setMenuItems(names);
  popup->setMaximum(static_cast<int32_t>(names.size()) + 1);
}

// With ToControl the preference is shown in the control; with another direction the control's
// value is stored. Both ways end in updateControlStates, except for an unknown command, which
// returns early.
void syncControlAndPrefs(uint32_t command, UiControl* control, FcpOptionsPanel& panel, uint32_t modifiers,
                         int direction) {
  if (!control || !panel.prefs) return;
  FcpPreferences& prefs = *panel.prefs;
  int f = panel.shownFormat;
  bool toControl = direction == ToControl;
  switch (command) {
    case C::Effects: {
      if (toControl) {
        int mode = prefs.getEffectMode(f);
        // Modes 1 and 2 share item 2 and the rest show as item 1. Storing is narrower: item 2
        // writes 2 and item 1 writes 3, so a mode of 1 becomes 2 once the control is stored.
        control->setValue(mode == 1 || mode == 2 ? 2 : 1);
      } else {
        prefs.setEffectMode(f, control->value() == 2 ? 2 : 3);
      }
      break;
    }
    case C::Prune:
      if (toControl) control->setValue(prefs.getPrune(f) ? 1 : 0);
      else prefs.setPrune(f, control->value() != 0);
      break;
    case C::MediaTcFps:
      // Item 1 stands for 24 and item 2 for 30; a stored value other than 24 shows as item 2.
      if (toControl) control->setValue(prefs.getMediaTcFps(f) == 24 ? 1 : 2);
      else prefs.setMediaTcFps(f, control->value() == 1 ? 24 : 30);
      break;
    case C::FrameCount:
      // Read when the settings window closes.
      if (toControl) {
        control->setText(std::to_string(prefs.getHandleSize(f)));
        control->setJustification(UiJustify::Right);
      }
      break;
    case C::Project:
      if (toControl) {
        control->setValue(prefs.getProjectSelector(f));
      } else if (prefs.getProjectSelector(f) != control->value()) {
        // Another project type brings its own compressions.
        prefs.setProjectSelector(f, control->value());
        // The new selector is already stored at this point, and the popup is refilled from it
        // before its value is set, so that the value refers to the new menu. Choosing the same
        // project again skips all this and keeps the compression.
        prefs.clearCompressionList();
        prefs.rebuildCompressionList(f);
        if (UiControl* compressions = findSiblingByCommand(control, C::Compression)) {
          fillProjectPopups(C::Compression, compressions, panel);
          compressions->setValue(prefs.getCompressionSelector(f));
        }
      }
      break;
    case C::Compression:
      if (toControl) control->setValue(prefs.getCompressionSelector(f));
      else prefs.setCompressionSelector(f, control->value());
      break;
    case C::SampleRate:
      if (toControl) control->setValue(prefs.getSampleRateIndex(f));
      else prefs.setSampleRateIndex(f, control->value());
      break;
    case C::SampleSize:
      if (toControl) control->setValue(prefs.getSampleSizeIndex(f));
      else prefs.setSampleSizeIndex(f, control->value());
      break;
    case C::AmaLink:
      if (toControl) {
        control->setValue(prefs.getAmaLink(f) ? 1 : 0);
      } else {
        // Turning the link on overwrites the video and audio choices with 0. Turning it off does
        // not bring the earlier choices back.
        prefs.setAmaLink(f, control->value() != 0);
        if (control->value() != 0) {
          // Linking through AMA links every kind of media.
          prefs.setVideoMedia(f, 0);
          prefs.setAudioMedia(f, 0);
          turnOn(control, C::VideoLink);
          turnOn(control, C::AudioLink);
        }
      }
      break;
    case C::MediaServer:
      if (toControl) control->setValue(prefs.getEditShareMedia(f) ? 1 : 0);
      else mediaServerHit(control, panel, modifiers);
      break;
    default:
      return;
  }
  updateControlStates(panel, control);
}

// Loading sets the button from the preference; storing writes the preference only if the button is
// on, so a button that was switched off cannot overwrite the choice made by another.
void handleRadioButton(uint32_t command, UiControl* control, FcpOptionsPanel& panel, int direction) {
  if (!control || !panel.prefs) return;
  FcpPreferences& prefs = *panel.prefs;
  int f = panel.shownFormat;
  bool toControl = direction == ToControl;
  // Each button: the option it reads, the value that turns it on, and
  // what it writes.
  int current = 0;
  int writes = 0;
  bool on = false;
  switch (command) {
    case C::VideoLink:
      current = prefs.getVideoMedia(f, false);
      on = current == 0;
      writes = 0;
      break;
    case C::VideoCreate:
      current = prefs.getVideoMedia(f, false);
      // Any video choice but 0 shows as "create", while storing this button writes 1.
      on = current != 0;
      writes = 1;
      break;
    case C::AudioLink:
    case C::AudioCreate:
    case C::AudioEmbed:
    case C::OmfAudioCreate:
    case C::OmfAudioEmbed:
      writes = command == C::AudioLink ? 0 : command == C::AudioCreate || command == C::OmfAudioCreate ? 1 : 2;
      current = prefs.getAudioMedia(f, false);
      on = current == writes;
      break;
    case C::OmfComposition:
    case C::OmfDaw:
      writes = command == C::OmfComposition ? 1 : 2;
      current = prefs.getOmfMode(f);
      on = current == writes;
      break;
    default:
      return;
  }
  if (toControl) {
    control->setValue(on ? 1 : 0);
  } else if (control->value() != 0) {
    if (command == C::VideoLink || command == C::VideoCreate) prefs.setVideoMedia(f, writes);
    else if (command == C::OmfComposition || command == C::OmfDaw) prefs.setOmfMode(f, writes);
    else prefs.setAudioMedia(f, writes);
  }
  // Keeps one button of the choice on in both directions: loading a button that is on also clears
  // the others with its identifier.
  if (control->value() != 0) turnOffOthers(control);
  updateControlStates(panel, control);
}

void handleRadioGroup(uint32_t command, UiControl* control, FcpOptionsPanel& panel, int direction) {
  if (!control || !panel.prefs) return;
  FcpPreferences& prefs = *panel.prefs;
  int f = panel.shownFormat;
  bool toControl = direction == ToControl;
  switch (command) {
    case C::FormatChoice:
      if (toControl) {
        control->setValue(prefs.getFileFormat() + 1);
      } else if (control->value() - 1 != prefs.getFileFormat()) {
        prefs.setFileFormat(control->value() - 1);
        // The format is read back, and the summary and shownFormat move on only if the preferences
        // took the new value.
        if (prefs.getFileFormat() == control->value() - 1) {
          fillSummaryText(prefs.getFileFormat(), panel);
          panel.shownFormat = prefs.getFileFormat();
        }
      }
      return;
    case C::FormatTabs:
      // Only loading is handled for the tabs; the other direction changes nothing.
      if (toControl) control->setValue(prefs.getFileFormat() + 1);
      return;
    case C::Handles:
      if (toControl) control->setValue(prefs.getHandleType(f));
      else prefs.setHandleType(f, control->value());
      break;
    case C::AafAudioFile:
    case C::OmfAudioFile:
      if (toControl) control->setValue(prefs.getAudioFormat(f));
      else prefs.setAudioFormat(f, control->value());
      break;
    default:
      return;
  }
  // The buttons follow the group's value.
  int n = 0;
  // Only radio buttons are counted, so other children between them do not shift the numbering:
  // value 2 turns on the second button and turns the others off.
  for (int i = 0; i < control->childCount(); ++i) {
    UiControl* b = control->childAt(i);
    if (b->kind() == UiControlKind::RadioButton) b->setValue(++n == control->value() ? 1 : 0);
  }
  updateControlStates(panel, control);
}

// Loads a pane from the preferences for the format in panel.shownFormat, going down into group
// boxes and user panes. A radio group is not entered here, since its handler sets its buttons.
void syncPaneControls(UiControl* pane, FcpOptionsPanel& panel) {
  if (!pane) return;
  for (int i = 0; i < pane->childCount(); ++i) {
    UiControl* c = pane->childAt(i);
    switch (c->kind()) {
      case UiControlKind::CheckBox:
      case UiControlKind::EditText:
        syncControlAndPrefs(c->command(), c, panel, 0, ToControl);
        break;
      case UiControlKind::GroupBox:
      case UiControlKind::UserPane:
        syncPaneControls(c, panel);
        break;
      case UiControlKind::PopupButton:
        // The menu is filled first, so that the selector set next refers to items that are already
        // there.
        if (c->command() == C::Project || c->command() == C::Compression) fillProjectPopups(c->command(), c, panel);
        syncControlAndPrefs(c->command(), c, panel, 0, ToControl);
        break;
      case UiControlKind::RadioButton:
        handleRadioButton(c->command(), c, panel, ToControl);
        break;
      case UiControlKind::RadioGroup:
        handleRadioGroup(c->command(), c, panel, ToControl);
        break;
      default:
        break;
    }
  }
}

// With 0 only the custom view is loaded, for the current shownFormat. Any other value loads the
// pane of each format and then the tabs.
void syncAllPanes(int which, FcpOptionsPanel& panel) {
  if (!panel.prefs) return;
  if (which == 0) {
    syncPaneControls(panel.customView, panel);
    return;
  }
  for (int f = 0; f < 3; ++f) {
    // The handlers read their format from shownFormat, so it is switched for each pane and set to
    // the chosen file format after the loop.
    panel.shownFormat = f;
    syncPaneControls(panel.panes[f], panel);
    // Keeps the frame count fields of the AAF and OMF panes at hand, since syncControlAndPrefs
    // does not store what is typed into them.
    if (f < 2 && panel.panes[f]) panel.frameFields[f] = panel.panes[f]->findByCommand(C::FrameCount);
  }
  panel.shownFormat = panel.prefs->getFileFormat();
  if (panel.tabControl) handleRadioGroup(C::FormatTabs, panel.tabControl, panel, ToControl);
}

// An empty result means that the row does not apply, and fillSummaryText then leaves out its label
// as well. Values are bold except for a prune setting that is off.
std::string summaryValue(const OptionSummaryRow& row, FcpPreferences& prefs, int f, bool* bold) {
  *bold = true;
  int omfMode = prefs.getOmfMode(f);
  int video = prefs.getVideoMedia(f, true);
  int audio = prefs.getAudioMedia(f, true);
  switch (row.type) {
    case 1:
      *bold = prefs.getPrune(f);
      return fill(row.format, {choice(row, prefs.getPrune(f) ? 1 : 0)});
    case 2:
      return fill(row.format, {choice(row, omfMode)});
    case 3:
      return fill(row.format, {prefs.projectInfo(f)->name.getString()});
    case 4:
      return f == 1 ? fill(row.format, {prefs.compressionInfo(1)->name.getString()}) : std::string();
    case 5:
      if (omfMode == 1) return std::string();
      // Audio choice 1 with format 1 reads "External WAVE"; the other choices name no file format.
      return fill(row.format, {choice(row, audio), audio == 1 ? summaryAudioFormatName(prefs.getAudioFormat(f)) : ""});
    case 6:
    case 7:
      // Linked audio keeps its own rate and size, and a composition-only OMF has no audio, so
      // neither shows a number.
      if (omfMode == 1 || audio == 0) return std::string();
      return fillNumber(row.format, row.type == 6 ? prefs.getSampleRate(f) : prefs.getSampleSize(f));
    case 8: {
      if (omfMode == 1 || (video == 0 && audio == 0)) return std::string();
      int type = prefs.getHandleType(f);
      std::string size = type == 3 ? std::to_string(prefs.getHandleSize(f)) : std::string();
      // The size is filled in for type 3 only: 12 frames gives "12" and " frames", while type 1
      // gives an empty size and "Entire clip".
      return fill(row.format, {size, choice(row, type)});
    }
    case 9:
    case 10: {
      // The media server and then the AMA link take priority over the stored media choices, as
      // they do in optionControlMask.
      if (prefs.getEditShareMedia(f)) return fill(row.format, {"Reference EditShare media"});
      if (prefs.getAmaLink(f)) return fill(row.format, {"AMA Link to existing media"});
      int media = row.type == 9 ? prefs.getVideoMedia(f, false) : prefs.getAudioMedia(f, false);
      std::string name = row.type == 9 ? prefs.compressionInfo(f)->name.getString()
                                       : summaryAudioFormatName(prefs.getAudioFormat(f));
      std::string text = choice(row, media);
      // The choice text is itself a format: "Create %s media" with WAVE becomes "Create WAVE
      // media". Embedded audio is left out because its text names no format.
      if (media != 0 && (row.type == 9 || media == 1)) text = fill(text.c_str(), {name});
      return fill(row.format, {text});
    }
    case 11:
      return fill(row.format, {choice(row, prefs.getEffectMode(f))});
    case 12:
      if (prefs.getEditShareMedia(f) || prefs.getAmaLink(f)) return std::string();
      // The conversion row is shown only when video and audio are both linked and the project runs
      // at 23 or 24.
      if (prefs.getVideoMedia(0, false) != 0 || prefs.getAudioMedia(0, false) != 0) return std::string();
      if (!projectAt24(prefs, f)) return std::string();
      return fill(row.format, {choice(row, prefs.getMediaTcFps(f) == 30 ? 1 : 0)});
    default:
      return fill(row.format, {"HUH?"});
  }
}

void fillSummaryText(int format, FcpOptionsPanel& panel) {
  if (!panel.prefs || !panel.customView) return;
  UiControl* area = panel.customView;
  // Rows that do not apply are skipped below, so without this clearing the texts of the previous
  // format would stay on display. The range covers both the label and the value ids of the tables.
  for (int32_t id = 110; id <= 129; ++id) {
    if (UiControl* t = area->find(PanelView::Text(id))) t->setText(std::string());
  }
  const OptionSummaryRow* rows = optionSummaryTable(format);
  for (const OptionSummaryRow* row = rows; row && row->label; ++row) {
    bool bold = true;
    std::string value = summaryValue(*row, *panel.prefs, format, &bold);
    if (value.empty()) continue;
    UiControl* label = area->find(PanelView::Text(row->labelId));
    UiControl* shown = area->find(PanelView::Text(row->valueId));
    if (label) {
      label->setText(row->label);
      label->setFont(UiFont::MiniSystem, false);
      label->setJustification(UiJustify::Right);
    }
    if (shown) {
      shown->setText(value);
      shown->setFont(UiFont::MiniSystem, bold);
      shown->setJustification(UiJustify::Left);
    }
    // The texts are set even when the view has no window yet; only the drawing is left out then.
    UiWindow* w = area->window();
    if (w && label) w->draw(label);
    if (w && shown) w->draw(shown);
  }
}
