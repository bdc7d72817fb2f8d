/*
 * Asks for the media server's host, user and password in a modal window and keeps the answers as
 * three texts. The constructor registers and opens the window and fills its fields, Run shows it
 * and waits, and HandleEvent ends the wait after copying the fields back on Save only.
 * AskOnTerminal works on the same window from outside, pasting answers and clicking buttons, so
 * its input takes the path of a user's. Copies of the password are overwritten with zeros at
 * several points before they are dropped.
 */
#include "plugin/FcpEditShareAccess.h"

#include "model/FcpExportContext.h"
#include "platform/TerminalPrompt.h"
#include "platform/ui/UiNib.h"
#include "plugin/InternetURL.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"

namespace V = AccessDialogView;

namespace {

// Assigning as many zeros as there are characters reuses the string's buffer, so the old text is
// overwritten where it lies; clear() would only reset the length.
void wipe(std::string& s) { s.assign(s.size(), '\0'); }

void wipe(CStr& s) {
  for (int i = 0; i < s.getLength(); ++i) s[i] = '\0';
}

}  // namespace

std::unique_ptr<UiWindow> FcpEditShareAccess::buildWindow() {
  std::unique_ptr<UiWindow> w(new UiWindow(V::kNib, UiRect{0, 0, 160, 360}));
  w->setTitle("EditShare access");
  struct Field {
    UiControlId id;
    UiControlKind kind;
    const char* label;
  } fields[] = {{V::ServerField, UiControlKind::EditText, "Server:"},
                {V::UserField, UiControlKind::EditText, "User:"},
                {V::PasswordField, UiControlKind::PasswordField, "Password:"}};
  // Rows start at 16, 46 and 76, so the last field ends at 96, clear of the buttons at 120 to 140
  // in a window 160 high.
  int32_t top = 16;
  for (const Field& f : fields) {
    UiControl* label = w->root()->add(UiControlKind::StaticText, UiControlId{uiCode("sttt"), 0});
    label->setText(f.label);
    label->setBounds(UiRect{top, 10, top + 20, 90});
    w->root()->add(f.kind, f.id)->setBounds(UiRect{top, 100, top + 20, 340});
    top += 30;
  }
  struct Button {
    UiControlId id;
    const char* title;
    int32_t left;
  } buttons[] = {{V::HelpButton, "?", 10}, {V::CancelButton, "Cancel", 180}, {V::SaveButton, "Save", 270}};
  for (const Button& b : buttons) {
    UiControl* c = w->root()->add(UiControlKind::PushButton, b.id);
    c->setText(b.title);
    c->setBounds(UiRect{120, b.left, 140, b.left + 80});
  }
  return w;
}

FcpEditShareAccess::FcpEditShareAccess(const char* bundle, const char* server, const char* user, const char* password,
                                       bool forced)
    : forced_(forced ? 1 : 0), bundle_(bundle ? bundle : ""), server_(server), user_(user), password_(password) {
  // The builder has to be registered before open looks for the nib by name. If no window results,
  // the constructor stops here and Run later answers 0.
  UiNib::registerWindow(V::kNib, V::kWindow, buildWindow);
  nib_ = UiNib::open(V::kNib);
  if (nib_) window_ = nib_->createWindow(V::kWindow);
  if (!window_) return;
  window_->setOwner(this);
  // One handler for the three buttons, on the window: hits of other
  // controls pass through it.
  handler_ = window_->installHandler(nullptr, UiEventControlHit, HandleEvent, this);
  setField(V::ServerField, server_);
  setField(V::UserField, user_);
  setField(V::PasswordField, password_);
}

FcpEditShareAccess::~FcpEditShareAccess() {
  if (window_) {
    // The field holds its own copy of the password, so it is overwritten with zeros of the same
    // length while the control still exists.
    if (UiControl* p = window_->root()->find(V::PasswordField)) {
      std::string text = p->text();
      wipe(text);
      p->setText(text);
    }
    window_->removeHandler(handler_);
  }
  // The window goes before the nib that created it, and after its handler, which points to this
  // object, has been removed.
  window_.reset();
  nib_.reset();
  wipe(password_);
}

int32_t FcpEditShareAccess::Run() {
  // One empty text is enough to show the dialog: server and user given but no password still asks.
  // The result 1 does not tell Save from Cancel, as the modal loop's own result is dropped.
  if (!forced_ && !server_.isEmpty() && !user_.isEmpty() && !password_.isEmpty()) return 0;
  if (!window_) return 0;
  Show();
  window_->runModal();
  window_->hide();
  return 1;
}

void FcpEditShareAccess::Show() {
  if (!window_) return;
  // parent_ is only borrowed, so the parent window must still exist when the dialog is shown.
  if (parent_) window_->centreOver(*parent_);
  else window_->centreOnScreen();
  window_->setCancelButton(window_->root()->find(V::CancelButton));
  window_->setDefaultButton(window_->root()->find(V::SaveButton));
  window_->select();
}

int32_t FcpEditShareAccess::HandleEvent(UiEvent& event, void* dialog) {
  FcpEditShareAccess* self = static_cast<FcpEditShareAccess*>(dialog);
  if (!self || !event.control) return kUiEventNotHandled;
  const UiControlId& id = event.control->id();
  if (id == V::SaveButton) {
    // The texts are read before the loop ends, so they are current when runModal returns. Cancel
    // skips this step, which is what keeps the old texts, and Help leaves the loop running.
    self->ReadFields();
    self->window_->endModal(0);
  } else if (id == V::CancelButton) {
    self->window_->endModal(kUiUserCanceled);
  } else if (id == V::HelpButton) {
    self->openGuideSection();
  } else {
    return kUiEventNotHandled;
  }
  return kUiEventHandled;
}

void FcpEditShareAccess::ReadFields() {
  server_ = field(V::ServerField).c_str();
  user_ = field(V::UserField).c_str();
  std::string password = field(V::PasswordField);
  // The old password is zeroed before the new one is assigned, since a shorter one could leave the
  // old tail in the buffer. The local copy is zeroed as well.
  wipe(password_);
  password_ = password.c_str();
  wipe(password);
}

// The user guide's section on the dialog: resource string 20 (a POSIX path
// when it begins with "/", else a file of the resources folder) as a file
// URL with the section's anchor.
void FcpEditShareAccess::openGuideSection() const {
  std::string guide = getResourceString(20);
  if (guide.empty()) return;
  if (guide[0] != '/') {
    std::string folder = bundle_;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // With the folder "/res" and the string "guide.html" this gives "/res/guide.html".
    guide = folder + guide;
  }
  DFile file(guide.c_str(), PathKindPosix);
  // The anchor is added after the conversion, because in a path "#" would count as part of the
  // file name.
  std::string url = std::string(file.convert(PathKindUrl)) + "#EditShareAccess";
  InternetURL(url.c_str()).open();
}

// Needs window_ to exist, unlike field, which answers an empty string without a window or control.
void FcpEditShareAccess::setField(const UiControlId& id, const char* text) {
  if (UiControl* c = window_->root()->find(id)) c->setText(text ? text : "");
}

std::string FcpEditShareAccess::field(const UiControlId& id) const {
  UiControl* c = window_ ? window_->root()->find(id) : nullptr;
  return c ? c->text() : std::string();
}

std::string FcpEditShareAccess::serverPrompt(const std::string& current) {
  return "Media server host [" + current + "]: ";
}

std::string FcpEditShareAccess::userPrompt(const std::string& current) {
  return "Media server user [" + current + "]: ";
}

// Says only whether a password is present, whereas the other two prompts show the current value in
// brackets.
const char* FcpEditShareAccess::passwordPrompt(bool hasOne) {
  return hasOne ? "Media server password (Enter keeps the one given): " : "Media server password: ";
}

FcpEditShareAccess::TerminalResult FcpEditShareAccess::AskOnTerminal(UiWindow& window) {
  UiControl* root = window.root();
  UiControl* server = root->find(V::ServerField);
  UiControl* user = root->find(V::UserField);
  UiControl* password = root->find(V::PasswordField);
  UiControl* cancel = root->find(V::CancelButton);
  UiControl* save = root->find(V::SaveButton);
  // Every way out without answers goes through here, so the modal loop gets its Cancel click and
  // does not keep waiting.
  auto cancelled = [&](TerminalResult result) {
    if (result == TerminalMissing) {
      plog(FcpExportContext::instance().log, "** EditShare access: no terminal to ask on; cancelled\n");
    }
    window.click(cancel);
    return result;
  };
  if (!server || !user || !password || !save) return cancelled(TerminalCancelled);

  // The answers are collected first and pasted only when all three prompts are done, so input that
  // ends halfway leaves the fields untouched.
  std::string host, name, secret;
  std::string prompt = serverPrompt(server->text());
  TerminalPrompt::Answer a = TerminalPrompt::ask(prompt.c_str(), false, &host);
  if (a == TerminalPrompt::NoTerminal) return cancelled(TerminalMissing);
  if (a == TerminalPrompt::EndOfInput) return cancelled(TerminalCancelled);
  prompt = userPrompt(user->text());
  a = TerminalPrompt::ask(prompt.c_str(), false, &name);
  if (a != TerminalPrompt::Answered) return cancelled(a == TerminalPrompt::NoTerminal ? TerminalMissing : TerminalCancelled);
  a = TerminalPrompt::ask(passwordPrompt(!password->text().empty()), true, &secret);
  if (a != TerminalPrompt::Answered) {
    wipe(secret);
    return cancelled(a == TerminalPrompt::NoTerminal ? TerminalMissing : TerminalCancelled);
  }
  // Pasting an empty answer would erase the value offered in the prompt, so it is skipped.
  if (!host.empty()) window.paste(server, host);
  if (!name.empty()) window.paste(user, name);
  if (!secret.empty()) window.paste(password, secret);
  wipe(secret);
  window.click(save);
  return TerminalSaved;
}
