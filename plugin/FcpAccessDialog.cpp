#include "plugin/FcpAccessDialog.h"

#include "platform/PlatformFolders.h"
#include "platform/ui/UiNib.h"
#include "platform/ui/UiWindow.h"
#include "plugin/InternetURL.h"
#include "share/DFile.h"
#include "share/ResourceStrings.h"

namespace {

const UiControlId kServerField = AccessDialogView::ServerField;
const UiControlId kUserField = AccessDialogView::UserField;
const UiControlId kPasswordField = AccessDialogView::PasswordField;
const UiControlId kSaveButton = AccessDialogView::SaveButton;
const UiControlId kCancelButton = AccessDialogView::CancelButton;
const UiControlId kHelpButton = AccessDialogView::HelpButton;

std::unique_ptr<UiWindow> accessWindow() {
  std::unique_ptr<UiWindow> w(new UiWindow(AccessDialogView::kNib, UiRect{0, 0, 160, 360}));
  w->setTitle("EditShare access");
  struct Field {
    UiControlId id;
    UiControlKind kind;
    const char* label;
  } fields[] = {{kServerField, UiControlKind::EditText, "Server:"},
                {kUserField, UiControlKind::EditText, "User:"},
                {kPasswordField, UiControlKind::PasswordField, "Password:"}};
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
  } buttons[] = {{kHelpButton, "?", 10}, {kCancelButton, "Cancel", 180}, {kSaveButton, "Save", 270}};
  for (const Button& b : buttons) {
    UiControl* c = w->root()->add(UiControlKind::PushButton, b.id);
    c->setText(b.title);
    c->setBounds(UiRect{120, b.left, 140, b.left + 80});
  }
  return w;
}

// The program's access dialog: its window, run modally until Save or
// Cancel is clicked.
class AccessWindowDialog : public FcpAccessDialog {
 public:
  AccessWindowDialog(const char* server, const char* user, const char* password, bool forced)
      : forced_(forced), server_(server ? server : ""), user_(user ? user : ""), password_(password ? password : "") {
    UiNib::registerWindow(AccessDialogView::kNib, AccessDialogView::kWindow, accessWindow);
    std::unique_ptr<UiNib> nib = UiNib::open(AccessDialogView::kNib);
    if (nib) window_ = nib->createWindow(AccessDialogView::kWindow);
    if (!window_) return;
    for (const UiControlId& id : {kCancelButton, kSaveButton, kHelpButton}) {
      if (UiControl* b = window_->root()->find(id)) window_->installHandler(b, UiEventControlHit, handleEvent, this);
    }
    setField(kServerField, server_);
    setField(kUserField, user_);
    setField(kPasswordField, password_);
  }

  int32_t Run() override {
    if (!forced_ && !server_.empty() && !user_.empty() && !password_.empty()) return 0;
    if (!window_) return 0;
    if (parent_) window_->centreOver(*parent_);
    window_->setCancelButton(window_->root()->find(kCancelButton));
    window_->setDefaultButton(window_->root()->find(kSaveButton));
    window_->select();
    window_->runModal();
    window_->hide();
    return 1;
  }
  const char* GetServer() const override { return server_.c_str(); }
  const char* GetUser() const override { return user_.c_str(); }
  const char* GetPassword() const override { return password_.c_str(); }
  void SetParentWindow(UiWindow* parent) override { parent_ = parent; }

 private:
  static int32_t handleEvent(UiEvent& event, void* data) {
    AccessWindowDialog* self = static_cast<AccessWindowDialog*>(data);
    const UiControlId& id = event.control->id();
    if (id == kSaveButton) {
      self->server_ = self->field(kServerField);
      self->user_ = self->field(kUserField);
      self->password_ = self->field(kPasswordField);
      self->window_->endModal(0);
    } else if (id == kCancelButton) {
      self->window_->endModal(kUiUserCanceled);
    } else if (id == kHelpButton) {
      openGuideSection();
    } else {
      return kUiEventNotHandled;
    }
    return kUiEventHandled;
  }
  // The user guide's section on the dialog: resource string 20 (a POSIX
  // path when it begins with "/", else a file of the resources folder) as
  // a file URL with the section's anchor.
  static void openGuideSection() {
    std::string guide = getResourceString(20);
    if (guide.empty()) return;
    if (guide[0] != '/') guide = platformResourceFolder() + guide;
    DFile file(guide.c_str(), PathKindPosix);
    std::string url = std::string(file.convert(PathKindUrl)) + "#EditShareAccess";
    InternetURL(url.c_str()).open();
  }
  void setField(const UiControlId& id, const std::string& text) {
    if (UiControl* c = window_->root()->find(id)) c->setText(text);
  }
  std::string field(const UiControlId& id) {
    UiControl* c = window_->root()->find(id);
    return c ? c->text() : std::string();
  }

  bool forced_;
  std::string server_;
  std::string user_;
  std::string password_;
  UiWindow* parent_ = nullptr;
  std::unique_ptr<UiWindow> window_;
};

std::unique_ptr<FcpAccessDialog> makeOwn(const char* server, const char* user, const char* password, bool forced) {
  return std::unique_ptr<FcpAccessDialog>(new AccessWindowDialog(server, user, password, forced));
}

FcpAccessDialog::Maker g_maker = nullptr;

}  // namespace

FcpAccessDialog::~FcpAccessDialog() = default;

std::unique_ptr<FcpAccessDialog> FcpAccessDialog::make(const char* server, const char* user, const char* password,
                                                       bool forced) {
  return (g_maker ? g_maker : makeOwn)(server, user, password, forced);
}

FcpAccessDialog::Maker FcpAccessDialog::setMaker(Maker maker) {
  Maker previous = g_maker;
  g_maker = maker;
  return previous;
}
