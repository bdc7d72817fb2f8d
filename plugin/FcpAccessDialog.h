#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UiTypes.h"
#include "share/RootObject.h"

class UiWindow;

// The media server's access dialog, as the options panel runs it: it is
// given the server, the user and the password of the format and whether it
// is forced; Run shows it only when it is forced or a text is missing and
// answers 1 when it was shown (its texts are then what the user left in
// its fields, unchanged after a cancel), 0 when it was not needed.
//
// The dialog the program makes is FcpEditShareAccess (a window
// "EditShareAccess" with the fields {'srvr', 101}, {'user', 101} and the
// password field {'pass', 101}, and the buttons {'save', 101},
// {'canc', 101} and {'help', 101}, run in a modal loop; the command line
// fills its fields by these identifiers, or asks on the terminal). Another
// dialog takes its place through setMaker.
class FcpAccessDialog : public RootObject {
 public:
  ~FcpAccessDialog() override;

  virtual int32_t Run() = 0;
  virtual const char* GetServer() const = 0;
  virtual const char* GetUser() const = 0;
  virtual const char* GetPassword() const = 0;
  // The window the dialog is centred over (may be null).
  virtual void SetParentWindow(UiWindow* parent) = 0;

  using Maker = std::unique_ptr<FcpAccessDialog> (*)(const char* server, const char* user, const char* password,
                                                     bool forced);
  static std::unique_ptr<FcpAccessDialog> make(const char* server, const char* user, const char* password,
                                               bool forced);
  // Replaces the maker (null: the program's own); answers the one before.
  static Maker setMaker(Maker maker);
};

// The identifiers of the access dialog's window (the window's name is the
// nib's).
namespace AccessDialogView {
constexpr const char* kNib = "EditShareAccess";
constexpr const char* kWindow = "Window";
constexpr UiControlId ServerField{uiCode("srvr"), 101};
constexpr UiControlId UserField{uiCode("user"), 101};
constexpr UiControlId PasswordField{uiCode("pass"), 101};
constexpr UiControlId SaveButton{uiCode("save"), 101};
constexpr UiControlId CancelButton{uiCode("canc"), 101};
constexpr UiControlId HelpButton{uiCode("help"), 101};
}  // namespace AccessDialogView
