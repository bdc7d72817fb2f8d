#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UiWindow.h"
#include "plugin/FcpAccessDialog.h"
#include "share/str/CStr.h"

class UiNib;

// The media server's access dialog: the window "Window" of the nib
// "EditShareAccess" with the fields for the server, the user and the
// password (a password field), and the buttons Save, Cancel and Help
// (AccessDialogView). It is the dialog FcpAccessDialog::make makes.
//
// Run shows it only when it is forced or one of its three texts is empty,
// and runs it as a modal loop; Save reads the fields into the texts, Cancel
// leaves them, Help opens the user guide's section on the dialog.
//
// There is no screen: the user of its modal loop is the process's modal
// driver. AskOnTerminal plays that user on the controlling terminal: it
// asks for the server and the user, offering their current values, and for
// the password without echo, then clicks Save; end of input clicks Cancel,
// and so does a process without a terminal (with a line in the diagnostic
// log).
class FcpEditShareAccess : public FcpAccessDialog {
 public:
  // bundle: the resources folder the user guide is found in.
  FcpEditShareAccess(const char* bundle, const char* server, const char* user, const char* password, bool forced);
  ~FcpEditShareAccess() override;

  int32_t Run() override;
  const char* GetServer() const override { return server_.getString(); }
  const char* GetUser() const override { return user_.getString(); }
  const char* GetPassword() const override { return password_.getString(); }
  void SetParentWindow(UiWindow* parent) override { parent_ = parent; }

  // Centred over the parent window when there is one, Cancel as the cancel
  // button and Save as the default one, brought to the front.
  void Show();
  // The buttons' handler (the dialog is the user data).
  static int32_t HandleEvent(UiEvent& event, void* dialog);
  // The three fields into the texts.
  void ReadFields();

  UiWindow* window() const { return window_.get(); }

  enum TerminalResult {
    TerminalSaved,      // answered: Save was clicked
    TerminalCancelled,  // the input ended: Cancel was clicked
    TerminalMissing,    // no terminal: Cancel was clicked
  };
  // Plays the user of the dialog's window on the controlling terminal
  // (TerminalPrompt). An empty answer keeps the field's text.
  static TerminalResult AskOnTerminal(UiWindow& window);

  // The prompts on the terminal.
  static std::string serverPrompt(const std::string& current);
  static std::string userPrompt(const std::string& current);
  static const char* passwordPrompt(bool hasOne);

  // The builder of the dialog's window, registered with the nib's name.
  static std::unique_ptr<UiWindow> buildWindow();

 private:
  void setField(const UiControlId& id, const char* text);
  std::string field(const UiControlId& id) const;
  void openGuideSection() const;

  uint32_t forced_;
  std::string bundle_;
  CStr server_;
  CStr user_;
  CStr password_;
  std::unique_ptr<UiNib> nib_;
  std::unique_ptr<UiWindow> window_;
  UiWindow* parent_ = nullptr;
  UiWindow::HandlerRef handler_ = 0;
};
