#pragma once

#include <cstdint>
#include <string>

#include "plugin/FcpOptionsPanel.h"

class FcpPreferences;

// The options panel's controls bound to the export options by their
// commands, both ways: direction 1 fills a control from the options,
// direction 0 writes a change of the control to the options at once. After
// each change the controls that do not apply to the current choices are
// disabled, and the custom area shows a summary of the chosen format's
// options. The format of an operation is the panel's shown format.
enum OptionDirection { ToOptions = 0, ToControl = 1 };

void syncControlAndPrefs(uint32_t command, UiControl* control, FcpOptionsPanel& panel, uint32_t modifiers,
                         int direction);
void handleRadioButton(uint32_t command, UiControl* control, FcpOptionsPanel& panel, int direction);
void handleRadioGroup(uint32_t command, UiControl* control, FcpOptionsPanel& panel, int direction);
void syncPaneControls(UiControl* pane, FcpOptionsPanel& panel);
// 0 the custom area, 1 the settings window.
void syncAllPanes(int which, FcpOptionsPanel& panel);
void updateControlStates(FcpOptionsPanel& panel, UiControl* control);
void fillSummaryText(int format, FcpOptionsPanel& panel);
void fillProjectPopups(uint32_t command, UiControl* popup, FcpOptionsPanel& panel);
// The media server's access dialog for the format, over the panel's dialog
// window: forced, or shown only when a text is missing. When it was shown
// its three texts become the format's (after a cancel they are unchanged);
// answers whether it was shown.
bool runMediaServerAccess(FcpOptionsPanel& panel, int format, bool forced);

UiControl* findControlByCommand(UiControl* parent, const UiControl* excluded, uint32_t command);
UiControl* findSiblingByCommand(UiControl* control, uint32_t command);
void enableSiblingByCommand(UiControl* control, uint32_t command, bool enable);

// The groups of controls the options enable, as bits of a mask.
enum OptionGroup : uint32_t {
  GroupHandles = 1,       // 'HNDL', 'FRSZ', 'FTXT'
  GroupRates = 2,         // 'ASRT', 'ASSZ'
  GroupAudioFile = 4,     // 'ATYP' (AAF), 'OTYP' (OMF)
  GroupAudioMedia = 8,    // 'AARF', 'AAEX', 'AAEM' (AAF), 'OAEX', 'OAEM' (OMF)
  GroupVideo = 16,        // AAF: 'AVRF', 'AVEX', 'PMNU', 'CMNU'
  GroupTimecode = 32,     // AAF: 'TCMN'
  GroupMediaServer = 64,  // AAF: 'EDSH'
  GroupAmaLink = 128,     // AAF: 'AMAL'
};
// The mask of enabled groups for a format's options.
uint32_t optionControlMask(const FcpPreferences& prefs, int format);
// The group bit that governs a command in a format (0 for a control no
// mask governs).
uint32_t optionGroupOf(int format, uint32_t command);
// Why a control of the format is disabled: false when the options leave it
// enabled; else the command of the control whose choice disables it and
// the reason in the user's words ("the AMA link is on").
bool disabledReason(const FcpPreferences& prefs, int format, uint32_t command, uint32_t* by, std::string* why);

// One row of the summary table: the static texts of its label and value,
// the label, the value's format, the row type and the choice texts.
struct OptionSummaryRow {
  int32_t labelId;
  int32_t valueId;
  const char* label;
  const char* format;
  int32_t type;
  const char* choices[5];
};
// The rows of a format (0 AAF, 1 OMF, 2 XML), ending at a row whose label
// is null.
const OptionSummaryRow* optionSummaryTable(int format);
// A row's value text for the options, and whether it is bold; the empty
// text for a row that shows nothing.
std::string summaryValue(const OptionSummaryRow& row, FcpPreferences& prefs, int format, bool* bold);

// The audio format names of the summary (0 "???", 1 "WAVE", 2 "AIFF", 3 "PCM").
const char* summaryAudioFormatName(int audioFormat);
