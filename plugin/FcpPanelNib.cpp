/*
 * Builds the options panel's two windows in code, as trees of controls, and registers the two
 * builder functions under the nib's name. Small helpers each add one control or a small group at a
 * fixed place and title; the pane functions stack them into a column for one format, and the
 * window functions put the panes, texts and buttons together. No export option is read here: a
 * control carries only a command or an identifier, and the panel's other code finds it by these.
 * Changing one therefore cuts the control off from its option or handler, while moving a control
 * is only a matter of layout.
 */
#include "plugin/FcpPanelNib.h"

#include <string>
#include <vector>

#include "plugin/FcpAccessDialog.h"
#include "plugin/FcpOptionsPanel.h"

namespace C = PanelCommand;

namespace {

// UiRect takes edges, not sizes, in the order top, left, bottom, right. The logo's place(c, 40,
// 476, 64, 64) thus becomes {40, 476, 104, 540}. The control is returned so that calls can be
// chained.
UiControl* place(UiControl* c, int32_t top, int32_t left, int32_t height, int32_t width) {
  c->setBounds(UiRect{top, left, top + height, left + width});
  return c;
}

// The fixed height of 14 matches the row step of the summary in extensionWindow.
UiControl* text(UiControl* parent, int32_t id, const std::string& s, int32_t top, int32_t left, int32_t width) {
  UiControl* t = place(parent->add(UiControlKind::StaticText, PanelView::Text(id)), top, left, 14, width);
  t->setText(s);
  t->setFont(UiFont::SmallSystem, false);
  return t;
}

// Without an identifier the control gets {'ctrl', 0}, which many controls share, so it can only be
// told apart by its command. The size is always 20 by 300; a caller that needs another sets the
// bounds afterwards.
UiControl* labelled(UiControl* parent, UiControlKind kind, uint32_t command, const std::string& title, int32_t top,
                    int32_t left = 20, UiControlId id = {}) {
  UiControl* c = place(parent->add(kind, id.signature ? id : UiControlId{uiCode("ctrl"), 0}, command), top, left, 20, 300);
  c->setText(title);
  return c;
}

// Values count from 1, so value 1 is the first item.
UiControl* popup(UiControl* parent, uint32_t command, const std::string& title, const std::vector<std::string>& items,
                 int32_t top) {
  UiControl* p = labelled(parent, UiControlKind::PopupButton, command, title, top);
  p->setMenuItems(items);
  p->setMinimum(1);
  p->setValue(1);
  return p;
}

// The buttons of one choice share an identifier and differ by command.
void radios(UiControl* parent, UiControlId id, const std::vector<std::pair<uint32_t, std::string>>& buttons,
            int32_t top) {
  for (const auto& b : buttons) {
    labelled(parent, UiControlKind::RadioButton, b.first, b.second, top, 20, id);
    top += 20;
  }
}

// The command sits on the group and its buttons get none, unlike the loose buttons made by radios,
// which carry one command each.
UiControl* radioGroup(UiControl* parent, uint32_t command, const std::string& title,
                      const std::vector<std::string>& buttons, int32_t top) {
  UiControl* g = labelled(parent, UiControlKind::RadioGroup, command, title, top);
  int n = 0;
  for (const std::string& b : buttons) {
    UiControl* r = place(g->add(UiControlKind::RadioButton, UiControlId{uiCode("rdio"), ++n}), 0, 80 * (n - 1), 20, 80);
    r->setText(b);
  }
  return g;
}

// The handle length: its field and its word, in a box of their own.
void handleLength(UiControl* pane, UiControlId field, int32_t top) {
  // The box and the word take their numbers from the field's: field 100 gives box 100 and word
  // 201, field 200 gives box 200 and word 202. The words so stay clear of the texts 100 to 129,
  // which are looked up by the same signature.
  UiControl* box = place(pane->add(UiControlKind::GroupBox, UiControlId{uiCode("hbox"), field.id}), top, 20, 30, 300);
  box->setText("Handle length");
  UiControl* f = place(box->add(UiControlKind::EditText, field, C::FrameCount), 5, 10, 20, 60);
  f->setJustification(UiJustify::Right);
  place(box->add(UiControlKind::StaticText, UiControlId{uiCode("sttt"), 200 + field.id / 100}, C::FramesText), 5, 80,
        20, 80)
      ->setText("frames");
}

void mediaRates(UiControl* pane, int32_t top) {
  popup(pane, C::SampleRate, "Sample rate", {"32000 Hz", "44100 Hz", "48000 Hz", "96000 Hz"}, top);
  popup(pane, C::SampleSize, "Sample size", {"16 bits", "24 bits"}, top + 24);
}

// Both popups start with no items; their choices are not known when the window is built.
void projectChoice(UiControl* pane, int32_t top) {
  popup(pane, C::Project, "Project type", {}, top);
  popup(pane, C::Compression, "Compression", {}, top + 24);
}

// The tops are absolute, so a new row means moving all those below it. The three audio buttons at
// 170, for example, take 20 each and end at 230, just above the audio file group at 234.
void aafPane(UiControl* pane) {
  popup(pane, C::Effects, "Effects", {"Avid Compatible", "AAF Edit Protocol"}, 10);
  projectChoice(pane, 34);
  labelled(pane, UiControlKind::CheckBox, C::AmaLink, "Link to the media through AMA", 82);
  labelled(pane, UiControlKind::CheckBox, C::MediaServer, "Media on an EditShare server", 102);
  radios(pane, UiControlId{uiCode("vmed"), 1},
         {{C::VideoLink, "Video: link to existing media"}, {C::VideoCreate, "Video: create MXF media"}}, 126);
  radios(pane, UiControlId{uiCode("amed"), 1},
         {{C::AudioLink, "Audio: link to existing media"},
          {C::AudioCreate, "Audio: create media files"},
          {C::AudioEmbed, "Audio: embed the media"}},
         170);
  radioGroup(pane, C::AafAudioFile, "Audio files", {"WAVE", "AIFC", "PCM"}, 234);
  mediaRates(pane, 258);
  radioGroup(pane, C::Handles, "Handles", {"Entire clip", "No handles", "Frames"}, 306);
  handleLength(pane, PanelView::AafFrameField, 330);
  popup(pane, C::MediaTcFps, "24 fps timecode", {"no change", "convert to 30 fps"}, 364);
}

void omfPane(UiControl* pane) {
  radios(pane, UiControlId{uiCode("omod"), 1},
         {{C::OmfComposition, "Composition for Avid systems"}, {C::OmfDaw, "Composition with audio for DAWs"}}, 10);
  projectChoice(pane, 54);
  labelled(pane, UiControlKind::CheckBox, C::MediaServer, "Media on an EditShare server", 102);
  radios(pane, UiControlId{uiCode("omed"), 1},
         {{C::OmfAudioCreate, "Audio: external media files"}, {C::OmfAudioEmbed, "Audio: embedded"}}, 126);
  // An OMF composition describes WAVE and AIFC files only (PCM is written as
  // MXF files): the OMF pane does not offer PCM.
  radioGroup(pane, C::OmfAudioFile, "Audio files", {"WAVE", "AIFC"}, 170);
  mediaRates(pane, 194);
  radioGroup(pane, C::Handles, "Handles", {"Entire clip", "No handles", "Frames"}, 242);
  handleLength(pane, PanelView::OmfFrameField, 266);
}

void xmlPane(UiControl* pane) { labelled(pane, UiControlKind::CheckBox, C::Prune, "Prune to the workspace", 10); }

// The custom view holds everything, because it alone is moved into the save dialog. The window's
// bounds, 560 wide and 230 high, are also the size the panel asks the dialog for.
std::unique_ptr<UiWindow> extensionWindow() {
  std::unique_ptr<UiWindow> w(new UiWindow(kExtensionWindow, UiRect{0, 0, 230, 560}));
  UiControl* view = place(w->root()->add(UiControlKind::UserPane, PanelView::CustomView), 0, 0, 230, 560);
  UiControl* box = place(view->add(UiControlKind::GroupBox, PanelView::GroupBox), 0, 0, 230, 560);
  UiControl* format = radioGroup(box, C::FormatChoice, "Format", {"AAF", "OMF", "XML"}, 10);
  format->setMinimum(1);
  // Label 110 + i and value 120 + i share a row. The last, i = 9, starts at 166 and ends at 180,
  // clear of the note at 184.
  for (int32_t i = 0; i < 10; ++i) {
    text(box, 110 + i, "", 40 + 14 * i, 10, 110)->setJustification(UiJustify::Right);
    text(box, 120 + i, "", 40 + 14 * i, 124, 330);
  }
  text(box, 100, "Note:", 184, 10, 60);
  text(box, 101, "", 184, 74, 400);
  text(box, 102, "", 200, 10, 464);
  text(box, 103, "", 214, 10, 300);
  place(box->add(UiControlKind::UserPane, PanelView::Logo), 40, 476, 64, 64);
  // The bounds are set again because labelled's width of 300 would reach from 470 to 770, past the
  // window's right edge at 560.
  labelled(box, UiControlKind::PushButton, C::Settings, "Settings...", 120, 470, UiControlId{uiCode("butn"), 101})
      ->setBounds(UiRect{120, 470, 140, 550});
  labelled(box, UiControlKind::PushButton, C::Help, "Help", 146, 470, UiControlId{uiCode("butn"), 102})
      ->setBounds(UiRect{146, 470, 166, 550});
  return w;
}

std::unique_ptr<UiWindow> settingsWindow() {
  std::unique_ptr<UiWindow> w(new UiWindow(kSettingsWindow, UiRect{0, 0, 470, 560}));
  w->setTitle("Vantrel FCP settings");
  UiControl* tabs = place(w->root()->add(UiControlKind::TabControl, PanelView::Tabs, C::FormatTabs), 10, 10, 410, 540);
  tabs->setMenuItems({"AAF", "OMF", "XML"});
  tabs->setMinimum(1);
  // The order must match the tab titles and PanelView::Pane, as the index is the format: 0 fills
  // pane 101 for AAF, 2 fills pane 103 for XML.
  void (*fill[3])(UiControl*) = {aafPane, omfPane, xmlPane};
  for (int f = 0; f < 3; ++f) fill[f](place(tabs->add(UiControlKind::UserPane, PanelView::Pane(f)), 30, 0, 380, 540));
  place(w->root()->add(UiControlKind::UserPane, PanelView::Logo), 426, 10, 32, 32);
  UiControl* ok = place(w->root()->add(UiControlKind::PushButton, PanelView::OkButton, C::Ok), 430, 470, 20, 80);
  ok->setText("OK");
  return w;
}

}  // namespace

// The names given here must be the ones navEventProc later passes to createWindow.
void registerPanelNib() {
  UiNib::registerWindow(kPanelNib, kExtensionWindow, extensionWindow);
  UiNib::registerWindow(kPanelNib, kSettingsWindow, settingsWindow);
}
