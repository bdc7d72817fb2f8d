#pragma once

#include <cstdint>

#include "platform/ui/NavServices.h"
#include "plugin/FcpOptionsPanel.h"
#include "plugin/FileDialog.h"

class FcpPreferences;

// The export's save dialog: a put-file dialog whose custom area is the
// options panel (the format choice, a summary of the chosen format's
// options, the messages, the product's web link, the logo, and the
// Settings and Help buttons; the Settings button opens the settings window
// with one tab per format). Every control is bound to an export option by
// its command (FcpOptionControls) and each change reaches the options at
// once. The export driver reads one flag from the dialog: the dump-XML bit,
// set by a Command-Option click on the logo.
//
// The dialog gets the panel's procedures only when the project types were
// read; without them it has no panel.
class FcpxFileDialog : public FileDialog {
 public:
  enum : uint32_t { FlagDumpXml = 0x1 };

  // prefs: the options the panel edits (null: the export context's).
  FcpxFileDialog(const char* title, NavEventProc eventProc, NavObjectFilterProc filterProc,
                 FcpPreferences* prefs = nullptr);
  ~FcpxFileDialog() override;

  // The options-panel state.
  void* getClientData() override;

  uint32_t flags() const { return flags_; }
  void setFlags(uint32_t flags) { flags_ = flags; }
  FcpOptionsPanel* panel() { return &panel_; }

 private:
  uint32_t flags_ = 0;
  FcpOptionsPanel panel_;
};

// The dialog's event procedure: Customize, Start, Terminate, Adjust
// rectangle and the mouse-downs of the dialog window; nothing happens
// without a panel state.
void navEventProc(int32_t message, NavCBRec* params, void* panelState);
// The dialog's filter: folders, and files named ".omf" or of the OMF file
// types.
bool navFilterProc(const NavItem& item, const NavFileOrFolderInfo& info, void* panelState);

// One round of the custom area's negotiation: the answer to the dialog's
// proposal for a wanted size, counting rounds in the panel state.
UiRect customizeAnswer(FcpOptionsPanel& panel, const UiRect& proposal, int32_t wantedWidth, int32_t wantedHeight);

// The handlers of the handler table.
int32_t handleOptionCommand(UiEvent& event, void* panelState);
int32_t drawAboutPicture(UiEvent& event, void* panelState);
bool numericKeyFilter(UiControl& field, char code, uint32_t modifiers, void* panelState);
void validateFrameField(UiControl& field, void* panelState);

// One row of the handler table: where, the view, the procedure, the events.
struct OptionHandlerRow {
  PanelWhere where;
  UiControlId view;
  UiEventProc procedure;
  uint32_t events;
};
const OptionHandlerRow* optionHandlerTable(int* count);

void showFormatTab(FcpOptionsPanel& panel, int format);
void showSettingsSheet(FcpOptionsPanel& panel, bool open);
void fillOptionTexts(FcpOptionsPanel& panel, UiControl* view);
void resizeOptionViews(FcpOptionsPanel& panel, int32_t rightEdge);
// The toolbox's version as major * 256 + minor * 16 + fix (computed once).
int32_t hiToolboxVersion();
// The frame field's number: at most 19 characters read as a decimal
// number, kept within 0 and the largest handle size; 0 for a non-number.
int32_t frameFieldNumber(const std::string& text);

// Opens the panel without a file to save: the dialog's Customize and Start
// as the save dialog runs them, then the user (the function, given the
// started panel), then Terminate. The options the user changes stay in
// the options; nothing is saved here.
void runOptionsPanel(FcpxFileDialog& dialog, void (*user)(FcpOptionsPanel&, void*), void* userData);
