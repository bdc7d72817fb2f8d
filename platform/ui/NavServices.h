#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

class UiControl;
class UiWindow;

// The file dialogs of the platform: open one or several files, choose a
// folder, save a file under a name. A dialog is a headless window run in a
// modal loop whose user is the process's modal driver (UiWindow); the
// driver finds the dialog of its window with NavDialog::of and answers
// through confirm, choose or cancel. Without a driver every dialog ends
// cancelled.
//
// A client's event procedure sees the dialog's life: Customize (it asks
// for a custom area; the dialog proposes, the client answers, until they
// agree), Start, the mouse-downs in the dialog window (Event; the procedure
// lets the control track the click itself), Adjust rectangle when the
// dialog is resized, and Terminate. Its filter procedure decides which
// items the dialog shows (and so which the user can choose).

enum class NavDialogKind { GetFile, ChooseFolder, PutFile };

enum NavMessage : int32_t {
  kNavCBEvent = 0,
  kNavCBCustomize = 1,
  kNavCBStart = 2,
  kNavCBTerminate = 3,
  kNavCBAdjustRect = 4,
};

// Option flags of the creation options.
enum : uint32_t {
  kNavNoTypePopup = 0x1,
  kNavAllowMultipleFiles = 0x80,
  kNavSelectAllReadableItem = 0x800,
};

struct NavDialogCreationOptions {
  uint32_t optionFlags = 0;
  std::string clientName;
  std::string windowTitle;
  std::string actionButtonLabel;
  std::string cancelButtonLabel;
  std::string saveFileName;
  std::string message;
};
// The platform's defaults (no flags set, empty texts).
NavDialogCreationOptions navDefaultCreationOptions();

class NavDialog;

// A mouse-down in the dialog window, as the event procedure receives it.
struct NavEventData {
  uint32_t what = 0;  // 1: mouse-down
  uint32_t modifiers = 0;
  UiControl* control = nullptr;  // the control under the mouse
  int32_t part = 0;              // the item, button or tab it hit
};

struct NavCBRec {
  NavDialog* context = nullptr;
  UiWindow* window = nullptr;
  UiRect customRect;          // Customize: proposed, and answered; Adjust: the new area
  UiRect previousCustomRect;  // Adjust: the area before
  NavEventData event;
};

using NavEventProc = void (*)(int32_t message, NavCBRec* params, void* clientData);

// An item the filter is asked about: a file-system reference (a path), or a
// file record that also carries the Finder's file type.
struct NavFileOrFolderInfo {
  bool isFolder = false;
  uint32_t fileType = 0;
  uint32_t fileCreator = 0;
};
struct NavItem {
  enum class Form { FileRef, FileSpec };
  Form form = Form::FileRef;
  std::string path;  // POSIX path
  std::string name() const;
};
using NavObjectFilterProc = bool (*)(const NavItem& item, const NavFileOrFolderInfo& info, void* clientData);

struct NavReply {
  bool validRecord = false;
  std::vector<std::string> selection;  // POSIX paths: the chosen items, or the save folder
  std::string saveFileName;            // put-file: the typed name
  bool replacing = false;              // put-file: the user agreed to replace a file of that name
};

class NavDialog {
 public:
  static constexpr const char* kWindowName = "NavDialog";
  enum class UserAction { None, Cancel, Save, Open, Choose };

  NavDialog(NavDialogKind kind, const NavDialogCreationOptions& options, NavEventProc eventProc,
            NavObjectFilterProc filterProc, void* clientData);
  ~NavDialog();
  NavDialog(const NavDialog&) = delete;
  NavDialog& operator=(const NavDialog&) = delete;

  // Runs the dialog modally: Customize, Start, the user, Terminate.
  // Answers 0 when it ran (userAction says how it ended), or an error.
  int run();
  UserAction userAction() const { return action_; }
  // The reply of a confirmed dialog; -128 when it was cancelled.
  int getReply(NavReply* reply) const;

  NavDialogKind kind() const { return kind_; }
  void* clientData() const { return clientData_; }
  const NavDialogCreationOptions& options() const { return options_; }
  UiWindow* window() { return window_.get(); }
  const UiRect& customArea() const { return customArea_; }
  int customizeRounds() const { return rounds_; }

  // Requests of the event procedure.
  const std::string& editFileName() const { return editFileName_; }
  void setEditFileName(const std::string& name) { editFileName_ = name; }
  // Takes a view (with everything in it) out of its window into the
  // dialog's custom area; -50 for a view that is not in a window.
  int addControl(UiControl* view);

  // The largest custom area the dialog gives (the proposal of each round
  // of the negotiation is the answer cut to it).
  void setCustomAreaLimit(int32_t width, int32_t height);

  // For the user. The dialog of a dialog window (null for other windows).
  static NavDialog* of(UiWindow& window);
  // A mouse-down on a control of the dialog window: the event procedure
  // sees it (without one the control tracks it). False when the control
  // is disabled or not in the window.
  bool mouseDown(UiControl* control, uint32_t modifiers = 0, int32_t part = 0);
  // The dialog is resized to a custom area of that width.
  void resizeCustomArea(int32_t width);
  // Whether the dialog shows an item (the filter's answer; every item
  // without a filter).
  bool shows(const NavItem& item, const NavFileOrFolderInfo& info) const;
  // Put-file: saves in the folder under the typed name; a get-file or
  // choose-folder dialog opens the items (each as a file-system
  // reference; those the filter hides cannot be chosen, and only the first
  // without the multiple-files flag). Ends the loop.
  void confirm(const std::string& folder, bool replacing = false);
  void choose(const std::vector<std::string>& paths);
  void cancel();

 private:
  static void negotiate(NavDialog* self);
  // A callback record of this dialog with its custom area.
  NavCBRec record();

  NavDialogKind kind_;
  NavDialogCreationOptions options_;
  NavEventProc eventProc_;
  NavObjectFilterProc filterProc_;
  void* clientData_;
  std::unique_ptr<UiWindow> window_;
  std::string editFileName_;
  UiRect customArea_;
  int32_t limitWidth_ = 640;
  int32_t limitHeight_ = 400;
  int rounds_ = 0;
  UserAction action_ = UserAction::None;
  NavReply reply_;
};
