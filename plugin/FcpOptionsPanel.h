#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/UiControl.h"
#include "platform/ui/UiNib.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/UiWindow.h"
#include "share/TListValue.h"

class FcpPreferences;
class FcpxFileDialog;
class NavDialog;

// The commands of the options panel's controls (each control is bound to
// its export option by its command).
namespace PanelCommand {
constexpr uint32_t FormatChoice = uiCode("FBTN");
constexpr uint32_t FormatTabs = uiCode("mtab");
constexpr uint32_t Effects = uiCode("EFFE");
constexpr uint32_t Prune = uiCode("PRUN");
constexpr uint32_t MediaTcFps = uiCode("TCMN");
constexpr uint32_t FrameCount = uiCode("FRSZ");
constexpr uint32_t Project = uiCode("PMNU");
constexpr uint32_t Compression = uiCode("CMNU");
constexpr uint32_t SampleRate = uiCode("ASRT");
constexpr uint32_t SampleSize = uiCode("ASSZ");
constexpr uint32_t AmaLink = uiCode("AMAL");
constexpr uint32_t MediaServer = uiCode("EDSH");
constexpr uint32_t Handles = uiCode("HNDL");
constexpr uint32_t AafAudioFile = uiCode("ATYP");
constexpr uint32_t OmfAudioFile = uiCode("OTYP");
constexpr uint32_t VideoLink = uiCode("AVRF");
constexpr uint32_t VideoCreate = uiCode("AVEX");
constexpr uint32_t AudioLink = uiCode("AARF");
constexpr uint32_t AudioCreate = uiCode("AAEX");
constexpr uint32_t AudioEmbed = uiCode("AAEM");
constexpr uint32_t OmfAudioCreate = uiCode("OAEX");
constexpr uint32_t OmfAudioEmbed = uiCode("OAEM");
constexpr uint32_t OmfComposition = uiCode("COMP");
constexpr uint32_t OmfDaw = uiCode("ODAW");
constexpr uint32_t FramesText = uiCode("FTXT");
constexpr uint32_t Help = uiCode("HELP");
constexpr uint32_t Settings = uiCode("SETG");
constexpr uint32_t Ok = uiCode("ok  ");
}  // namespace PanelCommand

// The views the panel finds by identifier.
namespace PanelView {
constexpr UiControlId CustomView{uiCode("usrp"), 100};
constexpr UiControlId GroupBox{uiCode("gbox"), 100};
constexpr UiControlId Logo{uiCode("usrp"), 101};
constexpr UiControlId Tabs{uiCode("mtab"), 100};
constexpr UiControlId OkButton{uiCode("butn"), 100};
constexpr UiControlId AafFrameField{uiCode("ucde"), 100};
constexpr UiControlId OmfFrameField{uiCode("ucde"), 200};
constexpr uint32_t kTextSignature = uiCode("sttt");
// The custom area's texts: 100 the extra message's line, 101 the extra
// message, 102 the message, 103 the product's web link; 110 to 119 the
// summary's labels and 120 to 129 its values.
constexpr UiControlId Text(int32_t id) { return UiControlId{kTextSignature, id}; }
inline UiControlId Pane(int format) { return UiControlId{uiCode("mtab"), 101 + format}; }
}  // namespace PanelView

// The nib of the panel and its two windows.
constexpr const char* kPanelNib = "VantrelFCP";
constexpr const char* kExtensionWindow = "NavServicesExtension";
constexpr const char* kSettingsWindow = "TabbedWindow";

// Where a handler of the handler table is installed.
enum class PanelWhere { CustomArea, SettingsWindow };

// An installed handler: its window and reference.
struct PanelHandler {
  UiWindow* window;
  UiWindow::HandlerRef ref;
};

// The options panel's state: the client data of the save dialog. It lives
// from the dialog's Customize message to the end of the dialog object;
// the settings window lives as long.
struct FcpOptionsPanel {
  std::unique_ptr<UiNib> nib;
  UiWindow* dialogWindow = nullptr;
  std::unique_ptr<UiWindow> extensionWindow;
  std::unique_ptr<UiWindow> settingsWindow;
  UiControl* customView = nullptr;  // {'usrp', 100}
  UiControl* groupBox = nullptr;    // {'gbox', 100}
  UiControl* settingsRoot = nullptr;
  UiControl* tabControl = nullptr;  // {'mtab', 100}
  UiControl* shownPane = nullptr;
  UiControl* panes[3] = {nullptr, nullptr, nullptr};  // AAF, OMF, XML
  UiControl* frameFields[2] = {nullptr, nullptr};     // AAF, OMF 'FRSZ'
  TListValue<PanelHandler> handlers;
  UiControl::KeyFilter keyFilter = nullptr;
  UiControl::Validator validator = nullptr;
  FcpxFileDialog* dialog = nullptr;
  FcpPreferences* prefs = nullptr;
  int32_t shownFormat = 0;

  // The Navigation dialog showing the panel, for its requests.
  NavDialog* nav = nullptr;
  // The negotiation of the custom area's size.
  int32_t customizeCount = 0;
  int32_t lastRight = 0;
  int32_t lastBottom = 0;
};
